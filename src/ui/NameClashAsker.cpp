/*
 * Shows the name-clash question modally over the owner and returns its answer.
 */
#include "ui/NameClashAsker.h"

#include "ui/CNotifyMsgDlg.h"

int NameClashAsker::Ask(const QString& shownName) {
    CNotifyMsgDlg question(owner_, CNotifyMsgDlg::kNameClash, shownName);
    question.exec();
    return question.answer();
}
