--[[
Takes the inbox when there is one: reads it, removes it, imports or finds the
photos, applies their marks, fills the collection, selects the photos and
writes the acknowledgement.

Every Lightroom module is reached through `import`, so the tests can hand in
stand-ins.
]]

local LrApplication = import 'LrApplication'
local LrFileUtils = import 'LrFileUtils'
local LrTasks = import 'LrTasks'

local Inbox = require 'VantelioInbox'

local M = {}

local function readFile(path)
    local file = io.open(path, 'rb')
    if not file then return nil end
    local text = file:read('*a')
    file:close()
    return text
end

-- Writes the whole text beside the target first, so that Vantelio never reads
-- half an answer.
local function writeWhole(path, text)
    local temporary = path .. '.tmp'
    local file, reason = io.open(temporary, 'wb')
    if not file then return false, reason end
    file:write(text)
    file:close()
    os.remove(path)
    local ok, renameReason = os.rename(temporary, path)
    if not ok then
        os.remove(temporary)
        return false, renameReason
    end
    return true
end

local function windows()
    return WIN_ENV == true
end

local function findOrAdd(catalog, path)
    local photo = catalog:findPhotoByPath(path)
    if photo then return photo end
    local ok, added = LrTasks.pcall(function() return catalog:addPhoto(path) end)
    if ok then return added end
    return nil
end

local function applyMarks(photo, entry)
    if not Inbox.hasMarks(entry) then return end
    photo:setRawMetadata('rating', entry.rating > 0 and entry.rating or nil)
    photo:setRawMetadata('pickStatus', entry.flag)
    photo:setRawMetadata('colorNameForLabel', entry.label ~= '' and entry.label or 'none')
end

-- Imports, marks and collects the photos of a request; returns the photos found.
function M.importRequest(catalog, request)
    local photos = {}
    local seen = {}
    catalog:withWriteAccessDo('Vantelio', function()
        local collection = catalog:createCollection(Inbox.collectionName, nil, true)
        for _, entry in ipairs(request.entries) do
            local photo = findOrAdd(catalog, Inbox.hostPath(entry.path, windows()))
            if photo then
                applyMarks(photo, entry)
                if not seen[photo] then
                    seen[photo] = true
                    photos[#photos + 1] = photo
                end
            end
        end
        if #photos > 0 then collection:addPhotos(photos) end
        M.collection = collection
    end)
    if #photos > 0 and M.collection then
        catalog:setActiveSources({ M.collection })
        catalog:setSelectedPhotos(photos[1], photos)
    end
    return photos
end

-- Looks at the inbox once. Returns true when a request was taken.
function M.receive(paths)
    if not LrFileUtils.exists(paths.inbox) then return false end
    local text = readFile(paths.inbox)
    local request = Inbox.parse(text)
    if not request then return false end
    LrFileUtils.delete(paths.inbox)
    local ok, result = LrTasks.pcall(function()
        return M.importRequest(LrApplication.activeCatalog(), request)
    end)
    local answer
    if ok then
        answer = Inbox.ackText(request.id, #result, Inbox.collectionName)
    else
        answer = Inbox.errorAckText(request.id, result)
    end
    writeWhole(paths.ack, answer)
    return true
end

return M
