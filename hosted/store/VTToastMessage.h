#pragma once

#include "hosted/status/VTRole.h"

#include <QString>
#include <QUuid>

namespace veltrune {

// One transient confirmation. Every toast has its own identity, so showing the same words
// twice is two toasts.
struct VTToastMessage {
    VTToastMessage(QString toastText, QString toastSymbol, VTRole toastRole)
        : id(QUuid::createUuid()), text(std::move(toastText)), symbol(std::move(toastSymbol)), role(toastRole) {}

    QUuid id;
    QString text;
    // The name of the system symbol shown beside the text.
    QString symbol;
    VTRole role;

    bool operator==(const VTToastMessage&) const = default;
};

} // namespace veltrune
