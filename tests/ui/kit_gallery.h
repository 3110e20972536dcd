#pragma once

// Every view of the kit and the themed standard controls on one canvas, for
// looking at them (offscreen or on a real display) and for the on-screen test.

#include <QWidget>

QWidget* makeKitGallery();
