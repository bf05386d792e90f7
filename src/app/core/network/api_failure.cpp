#include "core/network/api_failure.h"

namespace corvella {

QString toString(ApiFailureKind kind)
{
    switch (kind) {
    case ApiFailureKind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case ApiFailureKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case ApiFailureKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case ApiFailureKind::badCertificate:
        return QStringLiteral("badCertificate");
    case ApiFailureKind::badResponse:
        return QStringLiteral("badResponse");
    case ApiFailureKind::cancel:
        return QStringLiteral("cancel");
    case ApiFailureKind::connectionError:
        return QStringLiteral("connectionError");
    case ApiFailureKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

ApiFailure::ApiFailure(ApiFailureKind kind, QString message, ApiRequestInfo request,
                       std::optional<ApiResponseInfo> response)
    : m_kind(kind), m_message(std::move(message)), m_request(std::move(request)),
      m_response(std::move(response)), m_what(toString().toUtf8())
{
}

// Users' messages are derived from this text by searching it, so it holds the kind and our own
// message only: never the response body, whose contents the server chooses.
QString ApiFailure::toString() const
{
    return corvella::toString(m_kind) + QStringLiteral(": ") + m_message;
}

} // namespace corvella
