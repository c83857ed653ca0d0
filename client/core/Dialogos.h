#pragma once

#include <functional>
#include <optional>

class QDialog;

// The one way a window opens another window modally, so that a test can
// answer for the user. The caller builds the window (its class is linked
// in, or an interface the program's wiring supplies builds it) and shows it
// with Mostrar, then reads its typed members:
//
//     frmNuevoCatalogo nuevo(this);
//     nuevo.Forzar();
//     if (Dialogos::Mostrar(nuevo) == QDialog::Accepted)
//         usar(nuevo.Catalogo);
//
// A test answers with Responder: its function receives every window about to
// be shown (its objectName names it, qobject_cast reaches its class) and
// either answers the window's result code itself, after reading or setting
// what it needs, or answers std::nullopt to let it show for real, for a test
// that drives the window with clicks.
class Dialogos
{
public:
    using Respondedor = std::function<std::optional<int>(QDialog &ventana)>;

    // Shows the window modally (QDialog::exec) unless the test's answerer
    // answers for it; the window's result code.
    static int Mostrar(QDialog &ventana);

    // nullptr: every window shows for real again.
    static void Responder(Respondedor respondedor);
};
