#pragma once

#include <QString>

namespace veltrune {

// An identifier made into exactly one segment of a request path: every byte of its UTF-8
// form outside the unreserved characters (letters, digits, "-", ".", "_", "~") is
// percent-encoded, so "/", "?", "#" and "%" cannot end the segment or start a query or a
// fragment.
//
// An empty identifier, "." and ".." throw DecodingError: no encoding keeps them one literal
// segment ("%2E" is the same as "." to URL parsers, ours included), and a path built from
// them would name another resource. Identifiers come from the service's answers, so such
// an identifier is an invalid answer.
QString pathSegment(const QString& identifier);

} // namespace veltrune
