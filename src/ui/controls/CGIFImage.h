#pragma once

#include <QImage>
#include <QTimer>
#include <QVector>
#include <QWidget>

// An animated picture from the skin folder, looping forever while shown.
// The frames are decoded once on load and stepped by a timer on the UI
// thread; a hidden picture keeps no timer running.
class CGIFImage : public QWidget {
    Q_OBJECT

public:
    // No frame is shown shorter than this, so no file can keep the UI thread
    // busy. (Qt's GIF reader already shows frames with a delay of 0 or 1
    // hundredths for 100 ms, as browsers do.)
    static constexpr int kMinFrameDelayMs = 20;

    explicit CGIFImage(QWidget* parent = nullptr);

    // Stops a running animation, loads the picture (a path relative to the
    // skin folder, "FP\Coning.gif") and animates it while shown. A missing
    // file draws nothing.
    void Load(const QString& skinName);
    // Which part of the picture goes where:
    //   0   the upper half, to the whole widget
    //   1   (0, 18, width, height / 2), to the whole widget
    //   2   the picture from y 36, to 50 x 16
    //   10  the upper half, to 48 x 48
    //   11  (0, 48, width, height / 2), to 48 x 48
    //   12  the picture from y 48, to 48 x 48
    // A picture too short for its mode's offset is drawn whole instead of not
    // at all. Other values draw as 0.
    void SetDrawMode(int mode);

    int FrameCount() const { return int(frames_.size()); }
    int CurrentFrame() const { return current_; }
    bool IsAnimating() const { return timer_.isActive(); }
    // How long a frame stays, after the floor above.
    int FrameDelay(int frame) const;

signals:
    void frameChanged(int frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Start();
    void Advance();

    QVector<QImage> frames_;
    QVector<int> delays_;
    int current_ = 0;
    int mode_ = 0;
    QTimer timer_;
};
