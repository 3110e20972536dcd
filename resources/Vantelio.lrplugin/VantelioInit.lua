require('VantelioWatcher').start()
