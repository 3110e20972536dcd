--[[
Looks for the inbox every second while Lightroom runs.
]]

local LrTasks = import 'LrTasks'

local Receiver = require 'VantelioReceiver'

local M = { running = false }

local function paths()
    local ok, found = pcall(require, 'VantelioPaths')
    if ok and type(found) == 'table' and found.inbox and found.ack then return found end
    return nil
end

function M.start()
    if M.running then return end
    M.running = true
    LrTasks.startAsyncTask(function()
        while M.running do
            local where = paths()
            if where then
                LrTasks.pcall(function() Receiver.receive(where) end)
            end
            LrTasks.sleep(1)
        end
    end)
end

function M.stop()
    M.running = false
end

function M.receiveNow()
    local where = paths()
    if where then return Receiver.receive(where) end
    return false
end

return M
