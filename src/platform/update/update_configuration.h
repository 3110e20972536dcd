#pragma once

// Where this build looks for updates and the key its releases are signed
// with. Both are set when the application is built (the CMake cache options
// VANTELIO_UPDATE_FEED_URL and VANTELIO_UPDATE_PUBLIC_KEY) and are empty by
// default: such a build says that updates are not configured and never checks.

#include <QString>

struct UpdateConfiguration {
    QString feedUrl;
    QString publicKey;  // base64 of the raw 32-byte Ed25519 public key

    // The values this build was made with.
    static UpdateConfiguration fromBuild();

    // Whether updates can run, the first failing test deciding no: the feed
    // begins with "https://" (exactly, lower case); it does not contain the
    // placeholder "SEU-SITE"; the key is not empty; the key does not begin with
    // "$(" (a build variable never expanded); and the key is a usable Ed25519
    // public key.
    bool isConfigured() const;
};
