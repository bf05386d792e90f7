/*
 * Turns a typed phone number into the form sent to the server and applies the length-only check to
 * it.
 */
#include "features/auth/phone_number.h"

namespace corvella::phone_number {

QString normalise(const QString &typed)
{
    QString phone = typed.trimmed();
    phone.remove(QStringLiteral("+86"));
    phone.remove(QLatin1Char(' '));
    return phone;
}

bool isValid(const QString &normalised)
{
    return normalised.size() >= 11;
}

} // namespace corvella::phone_number
