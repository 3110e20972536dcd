-- Tests of the Lightroom plug-in under plain Lua 5.1, with stand-ins for the
-- Lightroom modules. Usage: lua5.1 plugin_test.lua <plugin folder> <scratch folder>

local pluginDir, scratch = arg[1], arg[2]
assert(pluginDir and scratch, 'usage: plugin_test.lua <plugin folder> <scratch folder>')
package.path = pluginDir .. '/?.lua;' .. package.path

-- ---- stand-ins for the Lightroom SDK ----

local function fileExists(path)
    local f = io.open(path, 'rb')
    if f then f:close() return true end
    return false
end

local catalog -- the fake catalog of the running test

local modules = {
    LrFileUtils = {
        exists = function(path) return fileExists(path) and 'file' or false end,
        delete = function(path) return os.remove(path) ~= nil end,
    },
    LrTasks = {
        pcall = pcall,
        sleep = function() end,
        startAsyncTask = function(f) f() end,
    },
    LrApplication = {
        activeCatalog = function() return catalog end,
    },
}
function import(name) -- luacheck: ignore (the SDK's global)
    return assert(modules[name], 'no stand-in for ' .. name)
end

local function newPhoto(path)
    return { path = path, metadata = {}, setRawMetadata = function(self, key, value) self.metadata[key] = value or 'nil' end }
end

-- known: paths already in the catalog; importable: paths addPhoto accepts.
local function newCatalog(known, importable, failWrite)
    local c = { photos = {}, added = {}, collections = {}, selected = nil, active = nil }
    for _, p in ipairs(known) do c.photos[p] = newPhoto(p) end
    function c:findPhotoByPath(path) return self.photos[path] end
    function c:addPhoto(path)
        for _, p in ipairs(importable) do
            if p == path then
                local photo = newPhoto(path)
                self.photos[path] = photo
                self.added[#self.added + 1] = path
                return photo
            end
        end
        error('arquivo não encontrado: ' .. path)
    end
    function c:withWriteAccessDo(_, f)
        if failWrite then error(failWrite, 0) end
        f()
    end
    function c:createCollection(name, parent, returnExisting)
        assert(parent == nil and returnExisting == true)
        local col = self.collections[name] or { name = name, photos = {} }
        function col:addPhotos(list) for _, p in ipairs(list) do self.photos[#self.photos + 1] = p end end
        self.collections[name] = col
        return col
    end
    function c:setActiveSources(sources) self.active = sources end
    function c:setSelectedPhotos(active, list) self.selected = { active = active, list = list } end
    return c
end

-- ---- tiny runner ----

local passed, failed = 0, 0
local function test(name, f)
    local ok, err = pcall(f)
    if ok then
        passed = passed + 1
    else
        failed = failed + 1
        io.stderr:write('FAIL ' .. name .. ': ' .. tostring(err) .. '\n')
    end
end
local function eq(actual, expected, what)
    if actual ~= expected then
        error((what or 'value') .. ': expected ' .. tostring(expected) .. ', got ' .. tostring(actual), 2)
    end
end
local function readAll(path)
    local f = assert(io.open(path, 'rb'))
    local t = f:read('*a')
    f:close()
    return t
end
local function writeAll(path, text)
    local f = assert(io.open(path, 'wb'))
    f:write(text)
    f:close()
end

local Inbox = require 'VantelioInbox'
local Receiver = require 'VantelioReceiver'
local paths = { inbox = scratch .. '/lightroom-inbox.txt', ack = scratch .. '/lightroom-ack.txt' }
local id = '6F9619FF-8B86-D011-B42D-00C04FC964FF'

-- ---- the inbox reader ----

test('parse reads every field and keeps the order', function()
    local request = assert(Inbox.parse('VANTELIO-2\n' .. id ..
        '\n/f/IMG_1.JPG\t5\t1\tred\n/f/IMG_1.CR3\t5\t1\tred\n/f/b c.jpg\t0\t0\t'))
    eq(request.id, id, 'id')
    eq(#request.entries, 3, 'entries')
    local e = request.entries[1]
    eq(e.path, '/f/IMG_1.JPG'); eq(e.rating, 5); eq(e.flag, 1); eq(e.label, 'red')
    eq(request.entries[2].path, '/f/IMG_1.CR3')
    eq(request.entries[3].path, '/f/b c.jpg', 'space kept')
    eq(request.entries[3].label, '', 'trailing TAB: no label')
    eq(Inbox.hasMarks(request.entries[3]), false, 'no marks')
end)

test('parse limits values from outside to their sets', function()
    local cases = {
        { '9\t1\tred', 5, 1, 'red' },
        { '-2\t-1\tgreen', 0, -1, 'green' },
        { 'x\t7\tRED', 0, 0, '' },
        { '3\t0\tmagenta', 3, 0, '' },
        { '+2\t+1\tblue', 2, 1, 'blue' },
    }
    for i, case in ipairs(cases) do
        local request = assert(Inbox.parse('VANTELIO-2\n' .. id .. '\n/p.jpg\t' .. case[1]))
        local e = request.entries[1]
        eq(e.rating, case[2], 'rating of case ' .. i)
        eq(e.flag, case[3], 'flag of case ' .. i)
        eq(e.label, case[4], 'label of case ' .. i)
    end
end)

test('parse refuses other formats', function()
    eq(Inbox.parse('VANTELIO-1\n' .. id .. '\n/p.jpg\t1\t0\t'), nil, 'old tag')
    eq(Inbox.parse('VANTELIO-2\r\n' .. id), nil, 'CR LF')
    eq(Inbox.parse('VANTELIO-2'), nil, 'no id')
    eq(Inbox.parse(nil), nil, 'no text')
end)

test('host paths go through drive Z: under Wine', function()
    eq(Inbox.hostPath('/home/ana/Casamento 2024/IMG_1.JPG', true), 'Z:\\home\\ana\\Casamento 2024\\IMG_1.JPG')
    eq(Inbox.hostPath('/home/ana/IMG_1.JPG', false), '/home/ana/IMG_1.JPG')
end)

test('acknowledgement texts', function()
    eq(Inbox.ackText(id, 12, 'Vantelio'), id .. '\n12\nVantelio')
    eq(Inbox.errorAckText(id, 'catálogo\nbloqueado'), id .. '\nERRO: catálogo bloqueado')
end)

-- ---- receiving ----

test('a request is taken, imported, marked, collected, selected and answered', function()
    WIN_ENV = true
    catalog = newCatalog({ 'Z:\\f\\IMG_1.JPG' }, { 'Z:\\f\\IMG_1.CR3' })
    writeAll(paths.inbox, 'VANTELIO-2\n' .. id ..
        '\n/f/IMG_1.JPG\t4\t1\tred\n/f/IMG_1.CR3\t4\t1\tred\n/f/missing.jpg\t2\t-1\t')
    eq(Receiver.receive(paths), true, 'taken')
    eq(fileExists(paths.inbox), false, 'inbox removed')
    eq(readAll(paths.ack), id .. '\n2\nVantelio', 'acknowledgement')
    eq(fileExists(paths.ack .. '.tmp'), false, 'no temporary file left')
    local jpeg = catalog.photos['Z:\\f\\IMG_1.JPG']
    eq(jpeg.metadata.rating, 4); eq(jpeg.metadata.pickStatus, 1); eq(jpeg.metadata.colorNameForLabel, 'red')
    eq(catalog.added[1], 'Z:\\f\\IMG_1.CR3', 'RAW imported')
    eq(#catalog.collections.Vantelio.photos, 2, 'collection')
    eq(catalog.selected.active, jpeg, 'first photo active')
    eq(#catalog.selected.list, 2, 'selection')
    eq(catalog.active[1], catalog.collections.Vantelio, 'collection shown')
    os.remove(paths.ack)
    WIN_ENV = nil
end)

test('entries without marks leave the photos marks alone; rejection and clearing', function()
    catalog = newCatalog({ '/f/a.jpg', '/f/b.jpg' }, {})
    writeAll(paths.inbox, 'VANTELIO-2\n' .. id .. '\n/f/a.jpg\t0\t0\t\n/f/b.jpg\t0\t-1\t')
    Receiver.receive(paths)
    eq(next(catalog.photos['/f/a.jpg'].metadata), nil, 'untouched')
    local b = catalog.photos['/f/b.jpg'].metadata
    eq(b.pickStatus, -1); eq(b.rating, 'nil'); eq(b.colorNameForLabel, 'none')
    eq(readAll(paths.ack), id .. '\n2\nVantelio')
    os.remove(paths.ack)
end)

test('nothing found is answered with 0', function()
    catalog = newCatalog({}, {})
    writeAll(paths.inbox, 'VANTELIO-2\n' .. id .. '\n/f/gone.jpg\t1\t0\t')
    Receiver.receive(paths)
    eq(readAll(paths.ack), id .. '\n0\nVantelio')
    eq(catalog.selected, nil, 'nothing selected')
    os.remove(paths.ack)
end)

test('a catalog error is answered with ERRO', function()
    catalog = newCatalog({ '/f/a.jpg' }, {}, 'catálogo bloqueado')
    writeAll(paths.inbox, 'VANTELIO-2\n' .. id .. '\n/f/a.jpg\t1\t0\t')
    Receiver.receive(paths)
    eq(readAll(paths.ack), id .. '\nERRO: catálogo bloqueado')
    eq(fileExists(paths.inbox), false, 'inbox taken')
    os.remove(paths.ack)
end)

test('an inbox of another format is left where it is and not answered', function()
    catalog = newCatalog({}, {})
    writeAll(paths.inbox, 'VANTELIO-9\n' .. id .. '\n/f/a.jpg\t1\t0\t')
    eq(Receiver.receive(paths), false, 'not taken')
    eq(fileExists(paths.inbox), true, 'left')
    eq(fileExists(paths.ack), false, 'no answer')
    os.remove(paths.inbox)
    eq(Receiver.receive(paths), false, 'no inbox')
end)

test('the watcher finds its paths in VantelioPaths', function()
    catalog = newCatalog({ '/f/a.jpg' }, {})
    package.loaded.VantelioPaths = { inbox = paths.inbox, ack = paths.ack }
    writeAll(paths.inbox, 'VANTELIO-2\n' .. id .. '\n/f/a.jpg\t3\t0\tblue')
    eq(require('VantelioWatcher').receiveNow(), true)
    eq(readAll(paths.ack), id .. '\n1\nVantelio')
    os.remove(paths.ack)
end)

test('Info.lua names the plug-in and its entry points', function()
    local info = dofile(pluginDir .. '/Info.lua')
    eq(info.LrPluginName, 'Vantelio')
    eq(info.LrForceInitPlugin, true)
    for _, key in ipairs({ 'LrInitPlugin', 'LrShutdownPlugin' }) do
        assert(fileExists(pluginDir .. '/' .. info[key]), key .. ' file missing')
    end
    assert(fileExists(pluginDir .. '/' .. info.LrLibraryMenuItems[1].file), 'menu item file missing')
end)

print(passed .. ' passed, ' .. failed .. ' failed')
os.exit(failed == 0 and 0 or 1)
