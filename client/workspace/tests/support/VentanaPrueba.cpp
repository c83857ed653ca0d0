/*
 * Builds a working installation first and a shown window on top of it, then supplies gestures for
 * lists and the password prompt. PrepararInstalacion has to succeed before AbrirVentana, which
 * relies on the loaded session.
 */
#include "VentanaPrueba.h"

#include "client/core/MainMod.h"
#include "client/core/TxtBoxPwd.h"
#include "common/Twips.h"
#include "dao/Database.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace espacio::prueba {

bool PrepararInstalacion(salvix::test::InstalacionBqz &inst, const std::shared_ptr<plataforma::Mensajes> &mensajes)
{
    // Fixes the scale so that layout figures do not depend on the screen: at 96 dots per inch,
    // 1440 twips make 96 pixels, or 15 twips a pixel.
    Twips::EstablecerPuntosPorPulgada(96, 96);
    inst.CrearCuenta(kUsuario, kClave);
    inst.GuardarCuenta(kUsuario, kClave, salvix::test::InstalacionBqz::HostLocal());
    plataforma::Mensajes::Establecer(mensajes);
    dao::Database::CrearPlantilla(inst.Comun() + QStringLiteral("/bqz.mdb"));
    if (!MainMod::CargarConfiguracion(inst.sesion))
        return false;
    // Runs only after the settings have loaded, because the request client is built from them.
    MainMod::Config2Com(inst.sesion);
    return true;
}

std::unique_ptr<frm_Principal> AbrirVentana(SesionBqz &sesion, std::unique_ptr<IEditorCatalogo> editor)
{
    auto ventana = std::make_unique<frm_Principal>(sesion);
    // The editor has to be attached before Form_Load, which expects it to be there.
    ventana->EstablecerEditor(std::move(editor));
    EXPECT_TRUE(ventana->Form_Load());
    ventana->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(ventana.get()));
    return ventana;
}

void DobleClic(QTreeWidget *lista, QTreeWidgetItem *fila)
{
    // visualItemRect answers in viewport coordinates, so the mouse events go to the viewport and
    // not to the list itself.
    const QPoint centro = lista->visualItemRect(fila).center();
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, centro);
    QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, centro);
}

void ResponderClave(const QString &clave)
{
    // The password is captured by value because the prompt may show after this function has
    // returned.
    salvix::test::AlMostrarseModal("frmClavePaso", [clave](QWidget *d) {
        auto *caja = d->findChild<TxtBoxPwd *>(QStringLiteral("text1"));
        QTest::keyClicks(caja->Interior(), clave);
        QTest::keyClick(caja->Interior(), Qt::Key_Return);
    });
}

} // namespace espacio::prueba
