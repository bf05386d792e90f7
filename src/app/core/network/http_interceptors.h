#pragma once

#include <QCoroTask>

#include <optional>

namespace corvella {

class ApiFailure;
class HttpTransport;
class SecureStorage;
struct HttpRequest;
struct HttpResponse;

// The interceptors every request and every failure pass through, in this order: credentials,
// debug lines, retry. HttpTransport::fetch runs them; each one is small and does one thing.

// Adds the stored credentials to each request; a 401 answer removes the stored token (only
// that: the user id and device id stay, nothing else reacts).
class AuthInterceptor {
public:
    explicit AuthInterceptor(SecureStorage &storage) : m_storage(storage) {}

    QCoro::Task<> onRequest(HttpRequest &request);
    QCoro::Task<> onError(const ApiFailure &failure);

private:
    SecureStorage &m_storage;
};

// "[API] " per attempt and "[API ERROR] " per failure. Headers are never logged: the token
// travels only in one.
class LogInterceptor {
public:
    void onRequest(const HttpRequest &request) const;
    void onError(const ApiFailure &failure) const;
};

// Re-issues a request once, at once, through the whole chain, after a connection time-out: a
// request whose connection was opened may have reached the server and is never repeated.
// Returns the re-issued request's answer, or nothing when the first failure stands.
class RetryInterceptor {
public:
    explicit RetryInterceptor(HttpTransport &transport) : m_transport(transport) {}

    QCoro::Task<std::optional<HttpResponse>> onError(const ApiFailure &failure,
                                                     HttpRequest request);

private:
    HttpTransport &m_transport;
};

} // namespace corvella
