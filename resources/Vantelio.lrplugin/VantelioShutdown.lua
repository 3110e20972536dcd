require('VantelioWatcher').stop()
