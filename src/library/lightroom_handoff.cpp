/*
 * Both hand-off calls forward to PhotoAnalyzer, so pairing and hand-off use the analysis's one RAW
 * list.
 */
#include "library/lightroom_handoff.h"

#include "analysis/photo_analyzer_decoding.h"

namespace LightroomHandoff {

const QSet<QString>& rawExtensions() {
    return PhotoAnalyzer::rawExtensions();
}

bool isRawFile(const QString& path) {
    return PhotoAnalyzer::isRawFile(path);
}

}  // namespace LightroomHandoff
