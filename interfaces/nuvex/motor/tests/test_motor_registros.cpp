// The records runs leave in the account's event log: a backup's, a
// restore's and a deletion's, each with its own event code, its level by
// outcome and the lines of its files, listed as the event-log tab lists them
// and read back whole as the viewer reads them.
#include "nuvex/catalogo/Registro.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/tests/EntornoMotor.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace nuvex::prueba;

namespace {

// The first three lines of one listed record; the id is what Detalle needs to fetch the same
// record whole.
struct RegistroListado
{
    QString id;
    QString descripcion;
    QString codigo;
};

// Today's records of the account, every level, in order.
std::vector<RegistroListado> Registros(const EntornoMotor &e)
{
    auto cliente = e.NuevoCliente();
    const QString hoy = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    cliente->setComando(QStringLiteral("CCL"));
    cliente->AgregarParametro(QStringLiteral("fecha_desde"), hoy);
    cliente->AgregarParametro(QStringLiteral("fecha_hasta"), hoy);
    // The cases below look for information, completed and error entries, so all three levels are
    // asked for; a level left out could drop a record and upset the count.
    for (const char *nivel : {"log_mostrar_info", "log_mostrar_avisos", "log_mostrar_errores"})
        cliente->AgregarParametro(QLatin1String(nivel), QStringLiteral("1"));
    EXPECT_TRUE(cliente->Ejecutar());
    std::vector<RegistroListado> registros;
    // A blank line parts the records and a single line break parts the fields inside one.
    for (const QString &texto :
        cliente->Respuesta()->Valor(QStringLiteral("listacablog")).split(QStringLiteral("\r\n\r\n"))) {
        const QStringList f = texto.split(QStringLiteral("\r\n"));
        // Splitting an empty reply, or one with a closing blank line, still yields an empty piece;
        // it has one field, falls short of nine and is skipped. The check also keeps the three
        // indexes within range.
        if (f.size() >= 9)
            registros.push_back({f[0], f[1], f[2]});
    }
    return registros;
}

// The whole record, as the viewer asks for it.
nuvex::Registro Detalle(const EntornoMotor &e, const QString &id)
{
    // The checks here are EXPECT and not ASSERT because a fatal assertion can only be used in a
    // function that returns void; after a failure the record comes back as far as it was filled.
    auto cliente = e.NuevoCliente();
    cliente->setComando(QStringLiteral("CL"));
    cliente->AgregarParametro(QStringLiteral("idlog"), id);
    EXPECT_TRUE(cliente->Ejecutar());
    nuvex::Registro registro;
    QString motivo;
    EXPECT_TRUE(registro.CargarDesdeTexto(cliente->Respuesta()->Valor(QStringLiteral("mclog")), &motivo))
        << motivo.toStdString();
    return registro;
}

// `tipo` is tested as a bit mask, so an entry with further bits set still matches. Type and text
// must match in the same entry, and entries are numbered from 1, hence the inclusive bound.
bool TieneEntrada(const nuvex::Registro &registro, quint8 tipo, const QString &fragmento)
{
    for (int i = 1; i <= registro.NumEntradas(); ++i) {
        if ((registro.Entradas(i)->Tipo() & tipo) && registro.Entradas(i)->Texto().contains(fragmento))
            return true;
    }
    return false;
}

// Four runs are made in a fixed order (backup, good restore, failed restore, deletion), and the
// expected cases follow that order because records are compared by position.
TEST(MotorRegistros, CopiaRestauracionYEliminacionDejanSuRegistro)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/uno.txt"), "uno");
    Escribir(e.Datos() + QStringLiteral("/dos.txt"), "dos");
    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Registrado"), {e.Datos()})).resultado);
    const qint64 id = e.UltimaCopia(QStringLiteral("Registrado"));

    // A restore that goes well, and one where a folder stands in the place
    // of a file.
    ASSERT_TRUE(e.RestaurarTodo(id, QStringLiteral("Registrado"), QStringLiteral("bien")).resultado);
    const QString mal = e.Ruta(QStringLiteral("mal"));
    QDir().mkpath(e.BajoBase(mal) + QStringLiteral("/dos.txt"));
    EXPECT_FALSE(e.Restaurar(id, e.Contenido(id, QStringLiteral("Registrado")), mal).resultado);

    // The deletion comes after both restores, so that they work on the copy while it still holds
    // both files.
    auto seleccion = e.Contenido(id, QStringLiteral("Registrado"));
    seleccion->DesmarcarRuta(QString());
    ASSERT_TRUE(seleccion->MarcarArchivo(e.Datos() + QStringLiteral("/uno.txt")));
    auto motor = e.Motor();
    motor->setCatalogo(seleccion);
    ASSERT_TRUE(motor->ProcesarEliminacion());

    struct Caso
    {
        const char *codigo;
        QString descripcion;
        quint8 tipo;
        QString linea;
    };
    const QString copia = QString::number(id);
    // Both restores share one description, with the copy's number in it; only the code, 1003 or
    // 3003, and the entry type tell success from failure. The deletion's text names the catalogue
    // and no copy.
    const std::vector<Caso> casos = {
        {"1002", QStringLiteral("Copia de seguridad del catálogo Registrado"), nuvex::InformeMotor::TipoInformacion,
            QStringLiteral("Copia finalizada")},
        {"1003", QStringLiteral("Restauración de la copia %1 del catálogo Registrado").arg(copia),
            nuvex::InformeMotor::TipoCompletado,
            QStringLiteral("Restaurado: ") + e.BajoBase(e.Ruta(QStringLiteral("bien")))},
        {"3003", QStringLiteral("Restauración de la copia %1 del catálogo Registrado").arg(copia),
            nuvex::InformeMotor::TipoError, QStringLiteral("dos.txt")},
        {"1004", QStringLiteral("Eliminación de archivos de las copias del catálogo Registrado"),
            nuvex::InformeMotor::TipoCompletado, QStringLiteral("Eliminado de todas las copias: ") + e.Datos()},
    };
    const std::vector<RegistroListado> registros = Registros(e);
    // Fatal on purpose: the loop indexes the listed records by case, and with three records for
    // four cases it would read past the end.
    ASSERT_EQ(registros.size(), casos.size());
    for (size_t i = 0; i < casos.size(); ++i) {
        const Caso &caso = casos[i];
        SCOPED_TRACE(caso.codigo);
        EXPECT_EQ(registros[i].codigo, QLatin1String(caso.codigo));
        EXPECT_EQ(registros[i].descripcion, caso.descripcion);
        // The id taken from the listing opens the detail, which ties both views to the same
        // record.
        const nuvex::Registro detalle = Detalle(e, registros[i].id);
        EXPECT_EQ(detalle.Codigo(), QLatin1String(caso.codigo));
        EXPECT_EQ(detalle.Usuario(), EntornoMotor::Usuario);
        EXPECT_TRUE(TieneEntrada(detalle, caso.tipo, caso.linea)) << caso.linea.toStdString();
    }
}

} // namespace
