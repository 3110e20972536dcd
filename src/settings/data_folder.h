#pragma once

#include <QString>

// The application's data folder: the user's generic data location (the
// temporary folder when there is none) followed by "Vantelio". The
// configuration file, the analysis cache and the session files live in it.
// Creates nothing; any thread.
namespace DataFolder {

QString path();

}  // namespace DataFolder
