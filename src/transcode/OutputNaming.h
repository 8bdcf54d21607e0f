#pragma once

#include <QString>

namespace transcode {

// Where conversions are written and under which name. The library's clash
// test and the job's target path both come from here.

// The output folder: the ConvertPath setting, else the folder fixed at
// start-up (ConvertedDir), else <data home>/appData/converted/.
QString OutputFolder();

// "clip.MKV" -> "clip.mp4"; "clip.mp4" and "clip.MP4" stay as they are;
// a name without "." gets ".mp4" appended.
QString OutputFileName(const QString& taskName);

// The converted file's path: the output folder and the output name joined
// with one "/" (a folder that already ends in "/" gets no second one).
QString TargetPathFor(const QString& outputFolder, const QString& taskName);

}  // namespace transcode
