--[[
Vantelio plug-in for Lightroom Classic.

Vantelio leaves a list of photos in its inbox file; this plug-in notices it
while Lightroom runs (and when Lightroom starts), imports or finds the photos,
applies their stars, pick flags and colour labels, puts them into the
collection "Vantelio", selects them, and answers in the acknowledgement file.
]]

return {
    LrSdkVersion = 6.0,
    LrSdkMinimumVersion = 6.0,
    LrToolkitIdentifier = 'br.com.vantelio.lightroom',
    LrPluginName = 'Vantelio',
    LrInitPlugin = 'VantelioInit.lua',
    LrForceInitPlugin = true,
    LrShutdownPlugin = 'VantelioShutdown.lua',
    LrLibraryMenuItems = {
        { title = 'Receber do Vantelio agora', file = 'VantelioReceive.lua' },
    },
    VERSION = { major = 1, minor = 1, revision = 0, build = 0 },
}
