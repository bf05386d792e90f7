#pragma once

// A refusal the client is meant to see: an HTTP status and the English "msg" of the error
// body. Thrown by the chat services and turned into the answer by the REST layer, so a check
// deep inside an operation ends the request without every caller passing results along.

#include <QString>

namespace corvella::server::chat {

struct ApiError {
    int status;
    QString msg;

    static ApiError badRequest(const QString &msg) { return {400, msg}; }
    static ApiError unauthorized(const QString &msg) { return {401, msg}; }
    static ApiError forbidden(const QString &msg) { return {403, msg}; }
    static ApiError notFound(const QString &msg) { return {404, msg}; }
    static ApiError conflict(const QString &msg) { return {409, msg}; }
    static ApiError tooMany(const QString &msg) { return {429, msg}; }
};

} // namespace corvella::server::chat
