#pragma once

#include "hosted/client/HTTPHeaders.h"

#include <QUrl>

namespace veltrune {

// The HTTP part of an answer: its status and header fields.
struct HTTPURLResponse {
    int statusCode = 0;
    // Where the answer came from (after any redirect).
    QUrl url;
    HTTPHeaders headers;

    bool operator==(const HTTPURLResponse&) const = default;
};

} // namespace veltrune
