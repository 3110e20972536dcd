local LrTasks = import 'LrTasks'

LrTasks.startAsyncTask(function()
    require('VantelioWatcher').receiveNow()
end)
