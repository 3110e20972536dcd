--[[
The inbox and acknowledgement formats, without any Lightroom call.

Inbox (UTF-8, lines separated by LF): "VANTELIO-2", the request id, then one
line per photo: path TAB rating TAB flag TAB label. Acknowledgement: the
request id, the number of photos found (or "ERRO: " and a message), the
collection name; lines separated by LF.
]]

local M = {}

M.tag = 'VANTELIO-2'
M.collectionName = 'Vantelio'

local labels = { red = true, yellow = true, green = true, blue = true, purple = true }

local function split(text, separator)
    local parts = {}
    local start = 1
    while true do
        local at = string.find(text, separator, start, true)
        if not at then
            parts[#parts + 1] = string.sub(text, start)
            return parts
        end
        parts[#parts + 1] = string.sub(text, start, at - 1)
        start = at + 1
    end
end

local function integer(text)
    if type(text) ~= 'string' or not string.match(text, '^[+-]?%d+$') then return nil end
    return tonumber(text)
end

-- The request of an inbox text, or nil and the reason.
function M.parse(text)
    if type(text) ~= 'string' then return nil, 'sem texto' end
    local lines = split(text, '\n')
    if lines[1] ~= M.tag then return nil, 'formato desconhecido' end
    local id = lines[2]
    if not id or id == '' then return nil, 'sem identificador' end
    local entries = {}
    for i = 3, #lines do
        local fields = split(lines[i], '\t')
        local path = fields[1]
        if path and path ~= '' and #fields >= 3 then
            local rating = integer(fields[2]) or 0
            if rating < 0 then rating = 0 elseif rating > 5 then rating = 5 end
            local flag = integer(fields[3]) or 0
            if flag ~= -1 and flag ~= 1 then flag = 0 end
            local label = fields[4] or ''
            if not labels[label] then label = '' end
            entries[#entries + 1] = { path = path, rating = rating, flag = flag, label = label }
        end
    end
    return { id = id, entries = entries }
end

-- An entry with rating 0, flag 0 and no label carries no marks.
function M.hasMarks(entry)
    return entry.rating ~= 0 or entry.flag ~= 0 or entry.label ~= ''
end

-- A Linux path as Lightroom sees it: under Wine, drive Z: is the Linux root.
function M.hostPath(path, windows)
    if windows and string.sub(path, 1, 1) == '/' then
        return 'Z:' .. string.gsub(path, '/', '\\')
    end
    return path
end

function M.ackText(id, count, collection)
    return id .. '\n' .. tostring(count) .. '\n' .. (collection or M.collectionName)
end

function M.errorAckText(id, message)
    local text = string.gsub(tostring(message or ''), '[%c]', ' ')
    return id .. '\nERRO: ' .. text
end

return M
