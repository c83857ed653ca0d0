/*
 * Drives the first-run wizard as a user would, over a temporary installation that SetUp builds and
 * TearDown removes. The helpers find controls by object name and mostly act through clicks and
 * keystrokes, and Llegar chains them to reach a given page. Message boxes and opened addresses go
 * to recorders, which the tests read afterwards.
 */
#include "AsistentePrueba.h"

#include "client/core/TxtBoxPwd.h"
#include "testsupport/Archivos.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace salvix::test {

void AsistentePrueba::SetUp()
{
    inst = std::make_unique<InstalacionBqz>();
    // Set after the installation is built, so that these recorders are the ones in force when a
    // test starts.
    plataforma::Mensajes::Establecer(mensajes);
    plataforma::AbridorUrl::Establecer(abridor);
    inst->CrearCuenta(QString::fromLatin1(kUsuario), QString::fromLatin1(kClave));
    ASSERT_TRUE(
        QFile::copy(CarpetaProgramas() + QStringLiteral("/bqz.mdb"), inst->Programas() + QStringLiteral("/bqz.mdb")));
}

void AsistentePrueba::TearDown()
{
    plataforma::AbridorUrl::Establecer(nullptr);
    inst.reset();
}

void AsistentePrueba::Mostrar(frmMiPrimeraVez &asistente)
{
    asistente.show();
    asistente.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&asistente));
}

// An ASSERT here leaves just this helper, not the calling test, which goes on with the failure
// recorded.
void AsistentePrueba::Pulsar(frmMiPrimeraVez &asistente, const char *boton)
{
    auto *b = Control<QPushButton>(asistente, boton);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << boton << " on page " << asistente.Paso();
    QTest::mouseClick(b, Qt::LeftButton);
}

void AsistentePrueba::EscribirClave(frmMiPrimeraVez &asistente, const char *caja, const QString &texto)
{
    auto *c = Control<TxtBoxPwd>(asistente, caja);
    ASSERT_NE(c, nullptr);
    // Emptied first, because the keystrokes add to what is there; they go to the inner widget, so
    // the box handles them key by key.
    c->setTexto(QString());
    QTest::keyClicks(c->Interior(), texto);
}

void AsistentePrueba::Validar(frmMiPrimeraVez &asistente, const QString &usuario, const QString &clave)
{
    Control<QLineEdit>(asistente, "Text6")->setText(usuario);
    EscribirClave(asistente, "Text5", clave);
    Pulsar(asistente, "Command6");
}

void AsistentePrueba::Llegar(frmMiPrimeraVez &asistente, int pagina)
{
    // Page numbers are not in walk order: page 6 comes second. For `pagina` 2 the loop fills pages
    // 0, 6 and 1 and returns on reaching 2, before touching it.
    const QList<int> recorrido {0, 6, 1, 2, 3, 4, 5};
    for (int paso : recorrido) {
        ASSERT_EQ(asistente.Paso(), paso);
        if (paso == pagina)
            return;
        switch (paso) {
        case 0:
            Control<QRadioButton>(asistente, "Option1")->click();
            break;
        case 6:
            Control<QCheckBox>(asistente, "Check5")->setChecked(true);
            break;
        case 1:
            Validar(asistente);
            break;
        case 2:
            // With no folder set, the wizard's own proposal stays in the box.
            if (!carpetaDatos.isEmpty())
                Control<QLineEdit>(asistente, "Text3")->setText(carpetaDatos);
            break;
        case 3:
            EscribirClave(asistente, "Text7", QStringLiteral("Clave_1"));
            EscribirClave(asistente, "Text8", QStringLiteral("Clave_1"));
            break;
        case 4:
            Control<QLineEdit>(asistente, "Text11")->setText(QStringLiteral("a@b.com"));
            break;
        default:
            break;
        }
        Pulsar(asistente, "Command1");
    }
}

QMap<QString, QByteArray> AsistentePrueba::Contenido(const QString &carpeta)
{
    QMap<QString, QByteArray> archivos;
    QDirIterator it(
        carpeta, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        if (ruta.endsWith(QLatin1String(".lock")))
            continue; // the INI writer's lock, left by every write
        // Keys are relative to `carpeta` and start with "/". Folders get a fixed marker, so a new
        // empty folder also shows up when two results are compared.
        archivos.insert(ruta.mid(carpeta.size()), it.fileInfo().isDir() ? QByteArray("<carpeta>") : LeerArchivo(ruta));
    }
    return archivos;
}

} // namespace salvix::test
