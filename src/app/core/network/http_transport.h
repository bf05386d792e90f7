#pragma once

#include "core/network/api_failure.h"
#include "core/network/http_interceptors.h"
#include "core/timings.h"

#include <QByteArray>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantMap>

class QNetworkAccessManager;

namespace corvella {

class SecureStorage;

// One REST request as the operation describes it. `path` is already percent-encoded (ids as
// single segments, query values as query components) and is appended to the base address
// byte for byte.
struct HttpRequest {
    QByteArray method;
    QString path;
    std::optional<QByteArray> body;               // encoded JSON; nothing for GET and DELETE
    QList<QPair<QByteArray, QByteArray>> headers; // filled by the interceptors
    QVariantMap extras;                           // never sent; "retries" marks a re-issue
};

struct HttpResponse {
    int statusCode = 0;
    QJsonValue data; // decoded body; Undefined when there was none or it was not JSON
};

// The one HTTP client of the application: JSON over HTTPS under the base address, the connect
// and receive time-outs, accepted statuses 200..299, and the interceptor chain (credentials,
// debug lines, one retry after a connection time-out). Failures are thrown as ApiFailure; a
// failure of the protected store while reading the credentials is thrown as it is.
class HttpTransport : public QObject {
    Q_OBJECT
public:
    // `baseUrl` is "https://" + host + "/api/v1".
    HttpTransport(SecureStorage &storage, QString baseUrl, Timings timings,
                  QObject *parent = nullptr);
    ~HttpTransport() override;

    // Runs the request through the whole chain. The retry comes back in here.
    QCoro::Task<HttpResponse> fetch(HttpRequest request);

private:
    // One attempt on the wire, without interceptors.
    QCoro::Task<HttpResponse> send(const HttpRequest &request);

    QByteArray m_baseUrl;
    Timings m_timings;
    // Replaced after a connect time-out: Qt keeps a half-opened connection in the pool when its
    // request is aborted and hands it the next request, which would then wait on the same dead
    // connection. The old pool lives on until its last request has finished.
    std::shared_ptr<QNetworkAccessManager> m_network;
    AuthInterceptor m_auth;
    LogInterceptor m_log;
    RetryInterceptor m_retry;
};

// The text form of a decoded body, as the failure log line shows it ("null" when missing).
QString jsonText(const QJsonValue &value);

// Decodes a response body: any JSON value (also a bare number or text), Undefined otherwise.
QJsonValue decodeJsonBody(const QByteArray &raw);

} // namespace corvella
