#pragma once

// One parsed HTTP/1.1 request as the server core hands it to its owner. The target is kept
// byte for byte as the client sent it (still percent-encoded): routing compares encoded paths,
// and tests check exactly what went over the wire.

#include <QByteArray>
#include <QList>
#include <QPair>

namespace corvella::server {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;   // as sent, e.g. "GET"
    QByteArray target;   // origin form with query, e.g. "/api/v1/x?q=a%20b"
    QByteArray version;  // "HTTP/1.1" or "HTTP/1.0"
    HttpHeaders headers; // names lower-cased, values trimmed, in arrival order
    QByteArray body;

    QByteArray path() const;  // target up to '?'
    QByteArray query() const; // after '?', empty when none
    bool hasHeader(const QByteArray &lowerName) const;
    // The first value of that header; empty when missing.
    QByteArray header(const QByteArray &lowerName) const;
    // Whether the connection may carry another request after this one.
    bool keepAlive() const;
    // A request asking to switch to the WebSocket protocol.
    bool isWebSocketUpgrade() const;
};

} // namespace corvella::server
