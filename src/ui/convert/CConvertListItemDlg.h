#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "transcode/ConvertEvents.h"
#include "transcode/ConvertTask.h"

class CKbcButton;
class CMyProgressBar;

// One row of the conversion list, 80 pixels high: the source's thumbnail
// (or the placeholder), name and size, the preset, a progress bar with the
// status under it, the pin "置顶" (shown while the mouse is over a row that
// may move up) and the remove button ("取消", "删除" once converted).
//
// It draws a copy of its task, which the list refreshes from the queue. Its
// buttons do not touch the queue: they ask the list (commandRequested),
// which posts the command to the queue.
class CConvertListItemDlg : public QWidget {
    Q_OBJECT

public:
    // Created hidden and disabled; the list's relayout places, shows and
    // enables it.
    explicit CConvertListItemDlg(QWidget* parent);

    // Takes the task's fields. The size text and the thumbnail are made when
    // the texts are first handed over (and again should they change).
    void SetTask(const transcode::ConvertTask& task);
    // The row's 1-based place in the list, from the list's relayout.
    void SetRowIndex(int index);
    // A converting task's new percentage: repaints the bar and the status
    // text, nothing else.
    void SetProgress(int percent);

    const transcode::ConvertTask& task() const { return task_; }
    const QString& key() const { return task_.key; }
    int RowIndex() const { return rowIndex_; }
    const QString& SizeText() const { return sizeText_; }
    bool HasThumbnail() const { return !thumbnail_.isNull(); }
    // The status as drawn; empty for the states that show none.
    QString StatusText() const;
    // The status in words for screen readers, also where none is drawn.
    QString AccessibleStatus() const;
    bool IsHovered() const { return hovered_; }

    CKbcButton& removeButton() const { return *remove_; }
    CKbcButton& pinButton() const { return *pin_; }
    CMyProgressBar& progressBar() const { return *progress_; }

    // The buttons' actions.
    void RequestRemove();
    void RequestMoveToTop();

signals:
    void commandRequested(const QString& key, transcode::RowCommand command);
    // The keyboard brought the focus here: the list scrolls the row into view.
    void focusEntered(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetTexts(const transcode::ConvertTask& task);
    void SetHovered(bool hovered);
    void UpdatePin();
    void OnFocusIn(QFocusEvent* event);
    void OnFocusOut();
    void TellAccessibility(int stateBefore);

    transcode::ConvertTask task_;
    QString sizeText_;
    QPixmap thumbnail_;
    // Skin pictures, shared with every other row.
    QPixmap placeholder_, converted_, error_, tip_;
    int rowIndex_ = 0;
    bool hovered_ = false;
    bool keyboardWithin_ = false;  // the keyboard brought the focus into the row
    bool textsSet_ = false;
    CMyProgressBar* progress_;  // children of this
    CKbcButton* pin_;
    CKbcButton* remove_;
};
