#pragma once

#include <QString>
#include <QUuid>

namespace veltrune {

// The sheet shown when the session ended. Every notice has its own identity, so two notices
// with the same texts are still two notices.
struct SignedOutNotice {
    SignedOutNotice(QString noticeTitle, QString noticeMessage, QUuid identity = QUuid::createUuid())
        : id(identity), title(std::move(noticeTitle)), message(std::move(noticeMessage)) {}

    QUuid id;
    QString title;
    QString message;

    bool operator==(const SignedOutNotice&) const = default;
};

} // namespace veltrune
