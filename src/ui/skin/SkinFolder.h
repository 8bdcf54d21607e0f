#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace ui {

// The skin folder: "SkinRes/" in the resource folder (the program folder, or
// share/ZorvikVRClient of an installed copy). A picture is named by its
// path relative to that folder as the windows write it ("Comm\Frame_Left.png");
// the backslash is the skin's own separator and becomes "/" here.
// Everything here runs on the UI thread.

QString SkinFolder();

// Replaces the skin folder (tests use a probe skin of their own); empty goes
// back to the resource folder's.
void SetSkinFolder(const QString& folder);

// The full path of a skin picture.
QString SkinPath(const QString& name);

// A skin picture, loaded once per process and shared. A missing or unreadable
// file gives a null pixmap: callers then draw nothing in its place. On a
// screen with a device pixel ratio above 1, "name@2x.png" beside the picture
// is used when present, with a device pixel ratio of 2: source rectangles
// are then in its own (doubled) pixels.
QPixmap SkinPixmap(const QString& name);

// Forgets the loaded pictures (after SetSkinFolder).
void ClearSkinCache();

}  // namespace ui
