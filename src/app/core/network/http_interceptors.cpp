#include "core/network/http_interceptors.h"

#include "core/log.h"
#include "core/network/api_failure.h"
#include "core/network/http_transport.h"
#include "core/storage/secure_storage.h"

namespace corvella {

QCoro::Task<> AuthInterceptor::onRequest(HttpRequest &request)
{
    // Read afresh for every attempt: a token saved while requests wait applies to the next one.
    // Only absence counts: a stored empty token still produces the header.
    // (GCC 12 mishandles co_await inside a condition: plain statements only.)
    const std::optional<QString> token = co_await m_storage.getToken();
    if (token) {
        request.headers.append(
            {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token->toUtf8()});
    }
    // The read-only accessor: a request must never create a device id.
    const std::optional<QString> deviceId = co_await m_storage.getDeviceId();
    if (deviceId) {
        request.headers.append({QByteArrayLiteral("X-Device-ID"), deviceId->toUtf8()});
    }
}

QCoro::Task<> AuthInterceptor::onError(const ApiFailure &failure)
{
    if (failure.response() && failure.response()->statusCode == 401) {
        co_await m_storage.removeToken();
    }
}

void LogInterceptor::onRequest(const HttpRequest &request) const
{
    log::line(QStringLiteral("[API] ") + QString::fromLatin1(request.method.toUpper()) +
              QLatin1Char(' ') + request.path);
}

void LogInterceptor::onError(const ApiFailure &failure) const
{
    const QString message =
        failure.message().isEmpty() ? QStringLiteral("null") : failure.message();
    const QString body =
        failure.response() ? jsonText(failure.response()->data) : QStringLiteral("null");
    // The body is the server's text; mask any token-like query value it might echo.
    log::line(log::maskTokens(QStringLiteral("[API ERROR] ") + message + QLatin1Char(' ') + body));
}

QCoro::Task<std::optional<HttpResponse>> RetryInterceptor::onError(const ApiFailure &failure,
                                                                   HttpRequest request)
{
    if (failure.kind() != ApiFailureKind::connectionTimeout) {
        co_return std::nullopt;
    }
    const auto retries = request.extras.constFind(QStringLiteral("retries"));
    if (retries != request.extras.constEnd() && !retries->isNull()) {
        co_return std::nullopt;
    }
    request.extras.insert(QStringLiteral("retries"), 1);
    // The credentials are added again by the chain.
    request.headers.clear();
    std::optional<HttpResponse> second;
    try {
        second = co_await m_transport.fetch(std::move(request));
    } catch (...) {
        // Whatever went wrong the second time, the caller hears about the first time-out.
    }
    co_return second;
}

} // namespace corvella
