#pragma once

#include "library/ConversionPort.h"

class QWidget;

// Asks the library's name-clash question with the program's confirmation.
class NameClashAsker : public library::NameClashQuestion {
public:
    explicit NameClashAsker(QWidget* owner) : owner_(owner) {}
    int Ask(const QString& shownName) override;

private:
    QWidget* owner_;
};
