#pragma once

#include "InstalacionBqz.h"

#include "client/workspace/IEditorCatalogo.h"
#include "client/workspace/frm_Principal.h"
#include "plataforma/Mensajes.h"

#include <QString>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

// The main window over a test installation, for the tests that drive its
// panels: the account, the settings and the window, and the gestures that
// those tests share.
namespace espacio::prueba {

inline const QString kUsuario = QStringLiteral("ana");
inline const QString kClave = QStringLiteral("Clave17");

// The account kUsuario/kClave on the embedded service, stored in the
// installation's master.ini, a bqz.mdb from the template, the settings
// loaded into the installation's session and its request client built. Messages go
// to `mensajes` from here on. False when the settings did not load.
bool PrepararInstalacion(salvix::test::InstalacionBqz &inst, const std::shared_ptr<plataforma::Mensajes> &mensajes);

// The window over `sesion` with `editor` on its copy tab, loaded and shown.
std::unique_ptr<frm_Principal> AbrirVentana(SesionBqz &sesion, std::unique_ptr<IEditorCatalogo> editor);

// A click on the row, then a double click, as the user does.
void DobleClic(QTreeWidget *lista, QTreeWidgetItem *fila);

// The service-password prompt, when it shows, answered with `clave` and Enter.
void ResponderClave(const QString &clave);

} // namespace espacio::prueba
