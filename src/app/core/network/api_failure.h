#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace corvella {

enum class ApiFailureKind {
    connectionTimeout, // connection (TCP + TLS) not opened in time: the only kind that is retried
    sendTimeout,
    receiveTimeout, // no first byte, or a pause in the body, longer than the receive time-out
    badCertificate,
    badResponse, // a status outside 200..299
    cancel,
    connectionError, // refused, reset, TLS failure, host not found...
    unknown,
};

QString toString(ApiFailureKind kind);

struct ApiRequestInfo {
    QByteArray method;
    QString path; // as the operation gave it, with its query, without the base address
    QByteArray body;
};

struct ApiResponseInfo {
    int statusCode = 0;
    QJsonValue data; // the decoded body (Undefined when there was none or it was not JSON)
};

// A failed REST call. Its text form starts with the kind and carries the message; for an error
// status the message names the status code in decimal digits. The body is never part of it.
class ApiFailure : public std::exception {
public:
    ApiFailure(ApiFailureKind kind, QString message, ApiRequestInfo request,
               std::optional<ApiResponseInfo> response = std::nullopt);

    ApiFailureKind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    const ApiRequestInfo &request() const { return m_request; }
    const std::optional<ApiResponseInfo> &response() const { return m_response; }

    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    ApiFailureKind m_kind;
    QString m_message;
    ApiRequestInfo m_request;
    std::optional<ApiResponseInfo> m_response;
    QByteArray m_what;
};

// A 2xx answer whose shape is not what the operation needs (a list where an object is expected,
// a "data" of the wrong kind, ...).
class ApiTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace corvella
