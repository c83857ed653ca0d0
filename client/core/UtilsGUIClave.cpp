/*
 * Shows the password prompt modally and hands back its outcome through MainMod::ResultadoClave, a
 * value shared with the prompt. PedirClave settles the expected password, places the window with
 * PosicionPeticion and runs it.
 */
#include "client/core/UtilsGUIClave.h"

#include "client/core/MainMod.h"
#include "client/core/frmClavePaso.h"
#include "common/Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace UtilsGUI {

QPoint PosicionPeticion(qint16 izquierda, qint16 arriba, QSize pantalla, QSize peticion)
{
    // On a screen 1024 wide, a prompt 300 wide is centred at 362. Zero is a real position, the
    // edge.
    const int x = izquierda < 0 ? (pantalla.width() - peticion.width()) / 2 : Twips::APixelesX(izquierda);
    const int y = arriba < 0 ? (pantalla.height() - peticion.height()) / 2 : Twips::APixelesY(arriba);
    return {x, y};
}

qint16 PedirClave(const SesionBqz &sesion, const QString &claveEsperada, const QString &peticion, quint8 maxIntentos,
    qint16 izquierda, qint16 arriba, const QString &titulo)
{
    QString esperada = claveEsperada;
    if (esperada.isEmpty() && sesion.objConfig && sesion.objConfig->ClavePaso())
        esperada = sesion.objConfig->ClavePaso()->Valor();
    frmClavePaso prompt(sesion);
    prompt.setTxtPeticion(peticion);
    prompt.setClaveCompara(esperada);
    prompt.setMaxIntentos(maxIntentos);
    prompt.setWindowTitle(titulo);
    prompt.adjustSize();
    const QScreen *pantalla = QGuiApplication::primaryScreen();
    const QRect zona = pantalla ? pantalla->geometry() : QRect(0, 0, 1024, 768);
    prompt.move(zona.topLeft() + PosicionPeticion(izquierda, arriba, zona.size(), prompt.frameGeometry().size()));
    // Set before the prompt runs, so one closed without an answer counts as cancelled instead of
    // repeating the previous result.
    MainMod::ResultadoClave = MainMod::ClaveCancelada;
    prompt.exec();
    return static_cast<qint16>(MainMod::ResultadoClave);
}

} // namespace UtilsGUI
