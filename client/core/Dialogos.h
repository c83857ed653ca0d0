#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

// The one way a window opens another window modally, so that a test can
// answer for the user.
//
// A window the caller knows (its class is linked in) is built by the caller
// and shown with Mostrar:
//
//     frmNuevoCatalogo nuevo(this);
//     nuevo.Forzar();
//     if (Dialogos::Mostrar(nuevo) == QDialog::Accepted)
//         usar(nuevo.Catalogo);
//
// A window of a library above the caller's (the settings dialog, the tracker,
// the About box seen from the main window; frmDelete seen from UtilsGUI) is
// registered by name at program start by the library that defines it, and
// the caller asks for it by that name. Its public members travel as Qt
// properties: the window declares them with Q_PROPERTY (MEMBER is enough),
// the caller sets them before Mostrar and reads them after it:
//
//     // in the defining library, once at start:
//     Dialogos::Registrar(QStringLiteral("frmRastrearAplicas"),
//         [](QWidget *propietario) { return std::make_unique<frmRastrearAplicas>(propietario); });
//     // in the caller:
//     if (auto rastreador = Dialogos::Crear(QStringLiteral("frmRastrearAplicas"), this)) {
//         rastreador->setProperty("Cerrar", true);
//         Dialogos::Mostrar(*rastreador);
//         recargar = rastreador->property("Recargar").toBool();
//     }
//
// Crear answers nullptr while no window is registered under the name: the
// caller then shows nothing and goes on as after a cancelled window. The
// answer owns the window (its end also takes the window from `propietario`,
// so keep it no longer than the caller's scope) and the window's objectName
// is the registered name.
//
// A test answers with Responder: its function receives every window about to
// be shown (its objectName names it, qobject_cast reaches its class) and
// either answers the window's result code itself, after reading or setting
// what it needs, or answers std::nullopt to let it show for real, for a test
// that drives the window with clicks. A test may also register a window of
// its own under a name a later library will fill.
class Dialogos
{
public:
    using Fabrica = std::function<std::unique_ptr<QDialog>(QWidget *propietario)>;
    using Respondedor = std::function<std::optional<int>(QDialog &ventana)>;

    // Shows the window modally (QDialog::exec) unless the test's answerer
    // answers for it; the window's result code.
    static int Mostrar(QDialog &ventana);

    // A later registration under the same name replaces the earlier one;
    // nullptr removes it.
    static void Registrar(const QString &nombre, Fabrica fabrica);
    static bool Registrado(const QString &nombre);
    static std::unique_ptr<QDialog> Crear(const QString &nombre, QWidget *propietario);

    // nullptr: every window shows for real again.
    static void Responder(Respondedor respondedor);
};
