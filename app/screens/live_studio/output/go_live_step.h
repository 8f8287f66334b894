#pragma once
// The steps of the go-live destination sheet.

enum class GoLiveStep {
    destination,
    ytRoute,
    streamKey,
    connect,
    title,
    description,
    privacy,
    thumbnail,
    fbRoute,
    fbConnect,
    fbKey,
    fbTarget,
    fbTitle,
    fbDesc,
    customKey,
};
