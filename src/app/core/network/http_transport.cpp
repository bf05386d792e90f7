#include "core/network/http_transport.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace corvella {

namespace {

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// What happened to one attempt while it was under way.
struct AttemptState {
    bool opened = false; // TCP + TLS established (or a kept-alive connection was used)
    bool connectTimedOut = false;
    bool receiveTimedOut = false;
    bool certificateRejected = false;
};

ApiFailureKind kindOf(QNetworkReply::NetworkError error, const AttemptState &state)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        // The system's own time-out: before the connection was opened it is a connect time-out.
        return state.opened ? ApiFailureKind::receiveTimeout : ApiFailureKind::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return state.certificateRejected ? ApiFailureKind::badCertificate
                                         : ApiFailureKind::connectionError;
    case QNetworkReply::OperationCanceledError:
        return ApiFailureKind::cancel;
    default:
        break;
    }
    // Network layer (1..99) and proxy (101..199) errors: the connection could not be used.
    if (error > 0 && error < 200) {
        return ApiFailureKind::connectionError;
    }
    return ApiFailureKind::unknown;
}

std::shared_ptr<QNetworkAccessManager> newNetworkManager()
{
    return std::shared_ptr<QNetworkAccessManager>(new QNetworkAccessManager,
                                                  [](QObject *manager) { manager->deleteLater(); });
}

} // namespace

QJsonValue decodeJsonBody(const QByteArray &raw)
{
    // QJsonDocument holds only objects and arrays; wrapping admits a bare value as well.
    QJsonParseError error{};
    const QJsonDocument wrapped =
        QJsonDocument::fromJson(QByteArrayLiteral("[") + raw + QByteArrayLiteral("]"), &error);
    if (error.error != QJsonParseError::NoError || !wrapped.isArray() ||
        wrapped.array().size() != 1) {
        return QJsonValue(QJsonValue::Undefined);
    }
    return wrapped.array().first();
}

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Bool:
    case QJsonValue::Double:
        break;
    }
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

HttpTransport::HttpTransport(SecureStorage &storage, QString baseUrl, Timings timings,
                             QObject *parent)
    : QObject(parent), m_baseUrl(baseUrl.toUtf8()), m_timings(timings),
      m_network(newNetworkManager()), m_auth(storage), m_retry(*this)
{
}

HttpTransport::~HttpTransport() = default;

QCoro::Task<HttpResponse> HttpTransport::fetch(HttpRequest request)
{
    co_await m_auth.onRequest(request);
    m_log.onRequest(request);

    std::optional<ApiFailure> failure;
    std::optional<HttpResponse> response;
    try {
        response = co_await send(request);
    } catch (const ApiFailure &f) {
        failure = f;
    }
    if (response) {
        co_return std::move(*response);
    }
    // Order on a failure: the 401 reaction, the log line, then the retry decision.
    co_await m_auth.onError(*failure);
    m_log.onError(*failure);
    std::optional<HttpResponse> recovered = co_await m_retry.onError(*failure, std::move(request));
    if (recovered) {
        co_return std::move(*recovered);
    }
    throw *failure;
}

QCoro::Task<HttpResponse> HttpTransport::send(const HttpRequest &request)
{
    // The path arrives percent-encoded; parsing it strictly from bytes keeps QUrl from
    // decoding and re-encoding it, so what goes on the wire is exactly that encoding (an id
    // holding "/" or "?" stays inside its segment).
    const QUrl url = QUrl::fromEncoded(m_baseUrl + request.path.toUtf8(), QUrl::StrictMode);
    const ApiRequestInfo info{request.method, request.path, request.body.value_or(QByteArray())};
    if (!url.isValid()) {
        throw ApiFailure(ApiFailureKind::unknown,
                         QStringLiteral("The request address is not valid."), info);
    }

    QNetworkRequest qrequest(url);
    qrequest.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : request.headers) {
        qrequest.setRawHeader(name, value);
    }

    const QPointer<HttpTransport> self(this);
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.body ? network->sendCustomRequest(qrequest, request.method, *request.body)
                     : network->sendCustomRequest(qrequest, request.method));
    QNetworkReply *const r = reply.get();
    auto state = std::make_shared<AttemptState>();

    // Connect time-out: until the connection is usable. A kept-alive connection emits no
    // `encrypted`, so whichever sign of an open connection comes first stops the clock.
    auto *connectTimer = new QTimer(r);
    connectTimer->setSingleShot(true);
    connectTimer->setInterval(m_timings.httpConnectTimeout);
    // Receive time-out: from the request being sent to the first byte of the answer, then
    // every pause in the body. There is no send time-out: upload progress keeps it quiet.
    auto *receiveTimer = new QTimer(r);
    receiveTimer->setSingleShot(true);
    receiveTimer->setInterval(m_timings.httpReceiveTimeout);

    auto activity = [state, connectTimer, receiveTimer] {
        state->opened = true;
        connectTimer->stop();
        receiveTimer->start();
    };
    QObject::connect(connectTimer, &QTimer::timeout, r, [state, r] {
        state->connectTimedOut = true;
        r->abort();
    });
    QObject::connect(receiveTimer, &QTimer::timeout, r, [state, r] {
        state->receiveTimedOut = true;
        r->abort();
    });
    QObject::connect(r, &QNetworkReply::encrypted, r, activity);
    QObject::connect(r, &QNetworkReply::requestSent, r, activity);
    QObject::connect(r, &QNetworkReply::uploadProgress, r, activity);
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, activity);
    QObject::connect(r, &QNetworkReply::readyRead, r, activity);
    QObject::connect(r, &QNetworkReply::downloadProgress, r, activity);
    QObject::connect(r, &QNetworkReply::sslErrors, r, [state](const QList<QSslError> &errors) {
        state->certificateRejected = !errors.isEmpty();
    });
    connectTimer->start();

    co_await r;
    connectTimer->stop();
    receiveTimer->stop();

    if (state->connectTimedOut) {
        if (self && m_network == network) {
            m_network = newNetworkManager();
        }
        throw ApiFailure(ApiFailureKind::connectionTimeout,
                         QStringLiteral("The connection to the server could not be opened in "
                                        "time."),
                         info);
    }
    if (state->receiveTimedOut) {
        throw ApiFailure(ApiFailureKind::receiveTimeout,
                         QStringLiteral("The server's answer did not arrive in time."), info);
    }

    const QVariant statusAttribute = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const QNetworkReply::NetworkError error = r->error();
    const bool accepted = status >= 200 && status <= 299;

    // An error status. A 2xx whose body then broke off is a network failure, handled below.
    if (status != 0 && !accepted) {
        throw ApiFailure(
            ApiFailureKind::badResponse,
            QStringLiteral("The request returned an invalid status code of %1.").arg(status), info,
            ApiResponseInfo{status, decodeJsonBody(r->readAll())});
    }
    if (error != QNetworkReply::NoError) {
        throw ApiFailure(kindOf(error, *state), r->errorString(), info);
    }
    co_return HttpResponse{status, decodeJsonBody(r->readAll())};
}

} // namespace corvella
