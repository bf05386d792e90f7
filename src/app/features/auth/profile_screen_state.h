#pragma once

#include "core/network/api_client.h"
#include "core/storage/secure_storage.h"
#include "core/ui/transient_messages.h"
#include "features/auth/auth_bloc.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>

namespace corvella {

// The "我" page: the own profile loaded once when the page is built, the nickname and bio
// editors, the password change and the logout confirmation. Which dialog is open lives here,
// so a request's outcome can close exactly the dialog it was sent from and nothing beneath it.
class ProfileScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(
        corvella::ApiClient *apiClient READ apiClient WRITE setApiClient NOTIFY dependenciesChanged)
    Q_PROPERTY(corvella::SecureStorage *secureStorage READ secureStorage WRITE setSecureStorage
                   NOTIFY dependenciesChanged)
    Q_PROPERTY(
        corvella::AuthBloc *authBloc READ authBloc WRITE setAuthBloc NOTIFY dependenciesChanged)
    Q_PROPERTY(corvella::TransientMessages *messages READ messages WRITE setMessages NOTIFY
                   dependenciesChanged)

    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString headerName READ headerName NOTIFY profileChanged)
    Q_PROPERTY(QString nickname READ nickname NOTIFY profileChanged)
    Q_PROPERTY(QString phone READ phone NOTIFY profileChanged)
    Q_PROPERTY(QString bioText READ bioText NOTIFY profileChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY profileChanged)

    Q_PROPERTY(Dialog dialog READ dialog NOTIFY dialogChanged)
    // True while the open dialog's request is under way: its actions are disabled and it does
    // not close on a click outside.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString editText READ editText WRITE setEditText NOTIFY editTextChanged)
    Q_PROPERTY(QString oldPassword READ oldPassword WRITE setOldPassword NOTIFY oldPasswordChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged)
    // Why the password was not changed, shown inside the dialog; empty when nothing went wrong.
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY passwordErrorChanged)
    Q_PROPERTY(int nicknameMaxLength READ nicknameMaxLength CONSTANT)
    Q_PROPERTY(int bioMaxLength READ bioMaxLength CONSTANT)
public:
    enum class Dialog { None, Nickname, Bio, Password, Logout };
    Q_ENUM(Dialog)

    static constexpr int kNicknameMaxLength = 20;
    static constexpr int kBioMaxLength = 100;
    // The server refuses shorter passwords; checking first spares the user a round trip.
    static constexpr int kPasswordMinLength = 6;

    explicit ProfileScreenState(QObject *parent = nullptr);
    ~ProfileScreenState() override;

    ApiClient *apiClient() const { return m_api; }
    void setApiClient(ApiClient *api);
    SecureStorage *secureStorage() const { return m_storage; }
    void setSecureStorage(SecureStorage *storage);
    AuthBloc *authBloc() const { return m_authBloc; }
    void setAuthBloc(AuthBloc *bloc);
    TransientMessages *messages() const { return m_messages; }
    void setMessages(TransientMessages *messages);

    bool isLoading() const { return m_isLoading; }
    QJsonObject profile() const { return m_profile; }
    QString headerName() const;
    QString nickname() const;
    QString phone() const;
    QString bioText() const;
    QString avatarUrl() const;

    Dialog dialog() const { return m_dialog; }
    bool busy() const { return m_busy; }
    QString editText() const { return m_editText; }
    void setEditText(const QString &text);
    QString oldPassword() const { return m_oldPassword; }
    void setOldPassword(const QString &text);
    QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString &text);
    QString passwordError() const { return m_passwordError; }
    int nicknameMaxLength() const { return kNicknameMaxLength; }
    int bioMaxLength() const { return kBioMaxLength; }

    // Starts the one load of the page; later calls do nothing. QML starts it when the page is
    // built, tests after handing in the dependencies.
    void start();

    Q_INVOKABLE void editNickname();
    Q_INVOKABLE void editBio();
    Q_INVOKABLE void changePassword();
    Q_INVOKABLE void logout();
    // "确定" of the open dialog.
    Q_INVOKABLE void submit();
    // "取消", or a click outside: ignored while the dialog's request is under way.
    Q_INVOKABLE void dismissDialog();

    // The check before the password request: the text to show, or empty when it may be sent.
    QString passwordCheck() const;
    static QString passwordChangedText();
    // The words for a failed password change.
    static QString passwordFailureText(std::exception_ptr failure);

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void dependenciesChanged();
    void isLoadingChanged();
    void profileChanged();
    void dialogChanged();
    void busyChanged();
    void editTextChanged();
    void oldPasswordChanged();
    void newPasswordChanged();
    void passwordErrorChanged();

private:
    QCoro::Task<> _loadProfile();
    QCoro::Task<> _updateProfile(QString key, QString value, QString successText);
    QCoro::Task<> _changePassword(QString oldPassword, QString newPassword);
    void submitEdit(const QString &key);
    void submitPassword();
    void openDialog(Dialog dialog);
    void closeDialog();
    void setBusy(bool busy);
    void setPasswordError(const QString &text);
    QString text(const char *key) const;

    QPointer<ApiClient> m_api;
    QPointer<SecureStorage> m_storage;
    QPointer<AuthBloc> m_authBloc;
    QPointer<TransientMessages> m_messages;

    bool m_started = false;
    bool m_isLoading = true;
    QJsonObject m_profile;

    Dialog m_dialog = Dialog::None;
    // Counts dialog openings: an outcome acts only while its own dialog is still the open one.
    quint64 m_dialogGeneration = 0;
    bool m_busy = false;
    QString m_editText;
    QString m_oldPassword;
    QString m_newPassword;
    QString m_passwordError;
};

} // namespace corvella
