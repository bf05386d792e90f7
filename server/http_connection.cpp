/*
 * Reads HTTP requests from one TLS socket through a state machine. Head peeks until the blank
 * line, Body reads exactly Content-Length bytes, Busy waits while one HttpExchange answers,
 * Draining discards an oversized body after its 413, and Closed ignores input. A complete request
 * is moved into a new HttpExchange and passed to the request or upgrade callback. The exchange
 * reports back through exchangeDone, dropNow or detach, which return to Head, close, or hand the
 * socket away. An idle timer restarts when bytes arrive, is stopped while Busy, and aborts the
 * socket when it fires.
 */
#include "http_connection.h"

#include "http_exchange.h"

#include <QSslSocket>

namespace corvella::server {

namespace {

const QByteArray kEndOfHead = QByteArrayLiteral("\r\n\r\n");

// Accepts only HTTP token characters and rejects empty input. It is used for the method and for
// header names.
bool isToken(const QByteArray &text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Rejects space, control bytes and DEL. Bytes above 0x7f pass.
bool isVisibleAscii(const QByteArray &text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

enum class ParseResult { Ok, Malformed, TooManyLines, BadVersion };

// The head arrives with its last line's CRLF but without the blank line. For example, "GET /
// HTTP/1.1\r\nHost: x\r\n" splits into ["GET / HTTP/1.1\r", "Host: x\r", ""], and the trailing
// empty piece is removed.
ParseResult parseHead(QByteArray head, const HttpLimits &limits, HttpRequest &out)
{
    // Stray empty lines before a request are allowed (some clients send one after a body).
    while (head.startsWith("\r\n")) {
        head.remove(0, 2);
    }
    // `head` ends with the CRLF of its last line: the split leaves one empty piece after it.
    QList<QByteArray> lines = head.split('\n');
    lines.removeLast();
    if (lines.isEmpty()) {
        return ParseResult::Malformed;
    }
    // The request line is not counted, so at most maxHeaderLines header lines are allowed.
    if (lines.size() - 1 > limits.maxHeaderLines) {
        return ParseResult::TooManyLines;
    }
    for (const QByteArray &line : lines) {
        // A line ended by a bare LF, without CR, is refused.
        if (!line.endsWith('\r')) {
            return ParseResult::Malformed;
        }
    }
    // Splitting on single spaces means a doubled space yields an empty piece and fails the count
    // of three.
    const QList<QByteArray> requestLine = lines.first().chopped(1).split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/') ||
        !isVisibleAscii(requestLine[1])) {
        return ParseResult::Malformed;
    }
    // A version not starting with "HTTP/" gets 400; a well-formed but other version, such as
    // "HTTP/2.0", gets 505.
    if (!requestLine[2].startsWith("HTTP/")) {
        return ParseResult::Malformed;
    }
    if (requestLine[2] != "HTTP/1.1" && requestLine[2] != "HTTP/1.0") {
        return ParseResult::BadVersion;
    }
    out.method = requestLine[0];
    out.target = requestLine[1];
    out.version = requestLine[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].chopped(1);
        const auto colon = line.indexOf(':');
        // Folded continuation lines are obsolete and a classic smuggling vector: refuse them.
        if (colon <= 0 || !isToken(line.left(colon))) {
            return ParseResult::Malformed;
        }
        // Names are lowercased and values trimmed. Repeated headers are all kept, in order.
        out.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
    }
    return ParseResult::Ok;
}

// -1: none, -2: invalid or conflicting.
qint64 contentLength(const HttpRequest &request)
{
    // Repeated Content-Length headers are accepted only when they agree. "10" and "10" give 10;
    // "10" and "12", "-1" or "abc" give -2.
    qint64 length = -1;
    for (const auto &h : request.headers) {
        if (h.first != "content-length") {
            continue;
        }
        bool ok = false;
        const qint64 value = h.second.toLongLong(&ok);
        if (!ok || value < 0 || (length >= 0 && value != length)) {
            return -2;
        }
        length = value;
    }
    return length;
}

} // namespace

HttpConnection::HttpConnection(QSslSocket *socket, const HttpLimits &limits, Dispatch onRequest,
                               Dispatch onUpgrade, QObject *parent)
    : QObject(parent), m_socket(socket), m_limits(limits), m_onRequest(std::move(onRequest)),
      m_onUpgrade(std::move(onUpgrade))
{
    // The socket is deleted together with the connection unless detach() unparents it first.
    m_socket->setParent(this);
    connect(m_socket, &QSslSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QSslSocket::disconnected, this, &HttpConnection::onDisconnected);
    // onDisconnected runs only if the socket has actually lost its connection. m_gone stops a
    // second run when disconnected also fires.
    connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_state != State::Closed && m_socket->state() != QAbstractSocket::ConnectedState) {
            onDisconnected();
        }
    });
    m_idle.setSingleShot(true);
    m_idle.setInterval(m_limits.idleTimeout);
    // The timer resets the socket instead of closing it politely, so a silent, slow or
    // still-draining client cannot hold the connection.
    connect(&m_idle, &QTimer::timeout, this, [this] { m_socket->abort(); });
    m_idle.start();
}

HttpConnection::~HttpConnection()
{
    if (m_exchange) {
        m_exchange->connectionLost();
    }
}

void HttpConnection::onReadyRead()
{
    switch (m_state) {
    case State::Head:
        readHead();
        break;
    case State::Body:
        readBody();
        break;
    case State::Draining: {
        // Reading at most the remaining length leaves any later bytes in the socket. The
        // connection closes once the declared body has been discarded.
        const QByteArray dropped = m_socket->read(m_drainRemaining);
        m_drainRemaining -= dropped.size();
        if (m_drainRemaining <= 0) {
            closeGracefully();
        }
        break;
    }
    case State::Busy: // the rest waits in the socket until the answer is out
    case State::Closed:
        break;
    }
}

void HttpConnection::readHead()
{
    if (m_socket->bytesAvailable() == 0) {
        return;
    }
    m_idle.start();
    // Peeking does not consume anything. It asks for maxHeadBytes plus the terminator's length, so
    // a head of exactly maxHeadBytes still shows its terminator. Without a terminator, more than
    // maxHeadBytes means 431; otherwise more bytes are awaited.
    const QByteArray peeked = m_socket->peek(m_limits.maxHeadBytes + kEndOfHead.size());
    const auto end = peeked.indexOf(kEndOfHead);
    if (end < 0) {
        if (peeked.size() > m_limits.maxHeadBytes) {
            refuse(431, "request head too large");
        }
        return;
    }
    m_request = HttpRequest{};
    // end + 2 keeps the last header line's CRLF and leaves out the blank line.
    switch (parseHead(peeked.left(end + 2), m_limits, m_request)) {
    case ParseResult::Ok:
        break;
    case ParseResult::TooManyLines:
        refuse(431, "too many header lines");
        return;
    case ParseResult::BadVersion:
        refuse(505, "unsupported protocol version");
        return;
    case ParseResult::Malformed:
        refuse(400, "malformed request");
        return;
    }

    if (m_onUpgrade && m_request.isWebSocketUpgrade()) {
        // Left unread: whoever accepts the upgrade needs to see the request itself.
        dispatch(true);
        return;
    }
    // The head is consumed only now, after the upgrade check, because an upgrade needs it unread.
    m_socket->read(end + kEndOfHead.size());

    // Any Transfer-Encoding header is refused, whatever its value.
    if (m_request.hasHeader("transfer-encoding")) {
        refuse(501, "chunked request bodies are not supported");
        return;
    }
    const qint64 length = contentLength(m_request);
    if (length == -2) {
        refuse(400, "invalid content-length");
        return;
    }
    // The state must be Draining before refuse(). closeGracefully then defers the close, and
    // onReadyRead discards whatever body bytes are already buffered.
    if (length > m_limits.maxBodyBytes) {
        // Read (and forget) what the client is still sending, so it gets to read the answer
        // instead of failing its upload on a reset connection.
        m_state = State::Draining;
        m_drainRemaining = length;
        refuse(413, "request body too large");
        onReadyRead();
        return;
    }
    // "No Content-Length" (-1) becomes 0, so requests without a body are dispatched at once.
    m_bodyRemaining = qMax<qint64>(length, 0);
    // 100 Continue is sent only when a body is actually expected.
    if (m_bodyRemaining > 0 && m_request.header("expect").toLower() == "100-continue") {
        write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    m_state = State::Body;
    // Bytes already buffered are read now; the rest wait for readyRead.
    readBody();
}

void HttpConnection::readBody()
{
    if (m_bodyRemaining > 0) {
        const QByteArray chunk = m_socket->read(m_bodyRemaining);
        if (!chunk.isEmpty()) {
            m_idle.start();
        }
        m_request.body += chunk;
        m_bodyRemaining -= chunk.size();
    }
    // Dispatch happens exactly once, when the declared length is reached. Pipelined bytes beyond
    // it stay in the socket for the next request.
    if (m_bodyRemaining == 0) {
        dispatch(false);
    }
}

void HttpConnection::dispatch(bool upgrade)
{
    // Busy stops reading the next request. The idle timer stays off until the exchange finishes,
    // so a slow handler does not get its connection aborted.
    m_state = State::Busy;
    m_idle.stop();
    auto *exchange = new HttpExchange(this, std::move(m_request), upgrade);
    m_request = HttpRequest{};
    m_exchange = exchange;
    (upgrade ? m_onUpgrade : m_onRequest)(exchange);
}

void HttpConnection::refuse(int status, const QByteArray &message)
{
    // Writes a complete response with Connection: close, then closes. The body is {"msg":
    // message}.
    const QByteArray body = "{\"msg\":\"" + message + "\"}";
    write("HTTP/1.1 " + QByteArray::number(status) + ' ' + HttpExchange::reasonPhrase(status) +
          "\r\nContent-Type: application/json\r\nContent-Length: " +
          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    closeGracefully();
}

void HttpConnection::closeGracefully()
{
    // While a refused body is still arriving, closing waits until it is drained or the idle timer
    // aborts the socket.
    if (m_state == State::Draining && m_drainRemaining > 0) {
        return; // closes once drained, or when the idle timer gives up
    }
    m_state = State::Closed;
    m_socket->disconnectFromHost();
}

void HttpConnection::onDisconnected()
{
    // This can be reached from both disconnected and errorOccurred, and it must tell the exchange
    // and schedule deletion only once.
    if (m_gone) {
        return;
    }
    m_gone = true;
    m_state = State::Closed;
    m_idle.stop();
    if (m_exchange) {
        m_exchange->connectionLost();
    }
    deleteLater();
}

void HttpConnection::write(const QByteArray &bytes)
{
    // Writes are dropped only when the connection is Closed and the socket is no longer connected.
    if (m_state != State::Closed || m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->write(bytes);
    }
}

void HttpConnection::exchangeDone(bool keepAlive)
{
    m_exchange = nullptr;
    // Without keep-alive the connection closes. With keep-alive it goes back to Head and restarts
    // the idle timer.
    if (!keepAlive) {
        closeGracefully();
        return;
    }
    m_state = State::Head;
    m_idle.start();
    // A pipelined request may already wait in the buffer, with no readyRead to come for it.
    QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

// Closes without sending anything further and leaves the idle timer as it is.
void HttpConnection::dropNow()
{
    m_exchange = nullptr;
    m_state = State::Closed;
    m_socket->disconnectFromHost();
}

// Disconnecting every signal from this object keeps the connection's handlers from reacting to the
// socket afterwards. The caller owns the returned socket, which still holds the unread upgrade
// request.
QTcpSocket *HttpConnection::detach()
{
    m_exchange = nullptr;
    m_state = State::Closed;
    m_idle.stop();
    QSslSocket *socket = m_socket;
    socket->disconnect(this);
    socket->setParent(nullptr);
    deleteLater();
    return socket;
}

} // namespace corvella::server
