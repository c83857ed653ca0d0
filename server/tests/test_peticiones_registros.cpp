// Event logs and the ceiling of the texts an account stores.
#include "ServicioPrueba.h"

#include "server/LimiteTextos.h"

using namespace prueba;
using servicio::LimiteTextos;
using servicio::Servicio;

namespace {

TEST_F(ServicioPrueba, EventLogUploadListAndDetail)
{
    const QString r1 = Registro(
        QStringLiteral("1006"), QStringLiteral("2024-05-09 09:00:00"), QStringLiteral("Edición de catálogo: Datos"));
    // Texts that would break the list unless the service cleans its fields:
    // an empty user, a description with line breaks.
    const QString r2 = Registro(QStringLiteral("2007"), QStringLiteral("2024-05-09T09:05:00"),
        QStringLiteral("Eliminación de catálogo\r\nDatos\r\n\r\n"), QString(), QStringLiteral("PC-2"));
    const QString r3 = Registro(QStringLiteral("3006"), QStringLiteral("2024-04-01 12:00:00"), QStringLiteral("viejo"));
    const QString datoslog = r1 + "\r\n\r\n" + r2 + "\r\n\r\n" + r3 + "\r\n\r\n";
    auto ccl = [&](const Lista &extra, const QString &info = "1", const QString &avisos = "1",
                   const QString &errores = "1") {
        Lista p = extra;
        p << qMakePair(QStringLiteral("fecha_desde"), QStringLiteral("2024-05-01"))
          << qMakePair(QStringLiteral("fecha_hasta"), QStringLiteral("2024-05-31"))
          << qMakePair(QStringLiteral("log_mostrar_info"), info)
          << qMakePair(QStringLiteral("log_mostrar_avisos"), avisos)
          << qMakePair(QStringLiteral("log_mostrar_errores"), errores);
        return ana->Pedir(QStringLiteral("CCL"), p);
    };
    Respuesta r = ccl({{"datoslog", datoslog}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // Sent again (the first answer was lost): no second copy.
    r = ccl({{"datoslog", datoslog}});
    ASSERT_TRUE(r.ok);
    const QString lista = r.Campo("listacablog");
    ASSERT_TRUE(lista.endsWith(QStringLiteral("\r\n\r\n")));
    const QStringList elementos = lista.split(QStringLiteral("\r\n\r\n"));
    ASSERT_EQ(elementos.size(), 3); // two records and the empty tail
    EXPECT_TRUE(elementos.last().isEmpty());
    const QStringList a = elementos[0].split(QStringLiteral("\r\n"));
    const QStringList b = elementos[1].split(QStringLiteral("\r\n"));
    ASSERT_EQ(a.size(), 9);
    ASSERT_EQ(b.size(), 9);
    EXPECT_EQ(a[1], "Edición de catálogo: Datos");
    EXPECT_EQ(a[2], "1006");
    EXPECT_EQ(a[3], "PC-1");
    EXPECT_EQ(a[4], "ana");
    EXPECT_EQ(a[8], "2024-05-09 09:00:00");
    EXPECT_EQ(b[1], "Eliminación de catálogo  Datos    ");
    EXPECT_EQ(b[2], "2007");
    EXPECT_EQ(b[4], " ");
    EXPECT_EQ(b[8], "2024-05-09 09:05:00");

    r = ccl({}, "0", "1", "0");
    EXPECT_EQ(r.Campo("listacablog").split(QStringLiteral("\r\n\r\n")).size(), 2);
    r = ana->Pedir(QStringLiteral("CL"), {{"idlog", a[0]}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Campo("mclog"), r1);
    EXPECT_EQ(beto->Pedir(QStringLiteral("CL"), {{"idlog", a[0]}}).errnum, 40);
    EXPECT_EQ(ana->Pedir(QStringLiteral("CL"), {{"idlog", "987654"}}).errnum, 40);

    // One unreadable record refuses the whole upload; nothing of it is kept,
    // so the workstation keeps its records and sends them again later.
    const QString nuevo = Registro(
        QStringLiteral("1008"), QStringLiteral("2024-05-10 08:00:00"), QStringLiteral("Cambio en la clave de paso"));
    const char *malos[] = {"1006 sin tabuladores", "9006\t2024-05-10 08:00:00\tu\te\td",
        "1006\t2024-13-10 08:00:00\tu\te\td", "1006\t2024-05-10 08:00:00\tu\te"};
    for (const char *malo : malos) {
        r = ccl({{"datoslog", nuevo + "\r\n\r\n" + QString::fromUtf8(malo) + "\r\n\r\n"}});
        EXPECT_EQ(r.errnum, 30) << malo;
    }
    r = ccl({});
    EXPECT_FALSE(r.Campo("listacablog").contains(QStringLiteral("Cambio en la clave de paso")));
}

TEST_F(ServicioPrueba, EventLogUploadOfThousandsOfRecordsKeepsOneCopyOfEach)
{
    // Many records share a moment; each is still told apart by its text.
    constexpr int kRegistros = 8000;
    QString datoslog;
    for (int i = 0; i < kRegistros; ++i) {
        const QString fecha = QStringLiteral("2024-05-%1 10:%2:00")
                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                  .arg(i % 4, 2, 10, QLatin1Char('0'));
        datoslog += Registro(QStringLiteral("1006"), fecha, QStringLiteral("Edición %1").arg(i)) + "\r\n\r\n";
    }
    const Lista ccl {{"fecha_desde", "2024-05-01"}, {"fecha_hasta", "2024-05-31"}, {"log_mostrar_info", "1"},
        {"log_mostrar_avisos", "0"}, {"log_mostrar_errores", "0"}};
    for (int vez = 0; vez < 2; ++vez) {
        const Respuesta r = ana->Pedir(QStringLiteral("CCL"), ccl + Lista {{"datoslog", datoslog}});
        ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
        EXPECT_EQ(r.Campo("listacablog").count(QStringLiteral("\r\n\r\n")), kRegistros) << "upload " << vez + 1;
    }
    EXPECT_TRUE(beto->Pedir(QStringLiteral("CCL"), ccl).Campo("listacablog").isEmpty());
}

// Texts besides the pieces have a ceiling per account; a refused save
// stores nothing, and what shrinks the account's texts is always taken.
TEST_F(ServicioPrueba, StoredTextsHaveAPerAccountCeiling)
{
    constexpr qint64 kMiB = 1024 * 1024;
    const QString grande(7 * kMiB, QLatin1Char('d'));
    int guardados = 0;
    Respuesta r;
    for (int i = 0; i < 10; ++i) {
        r = ana->Pedir(QStringLiteral("GCAT"),
            {{"nombre_catalogo", QStringLiteral("C%1").arg(i)}, {"nuevo", "1"}, {"definicion", grande}});
        if (!r.ok)
            break;
        ++guardados;
    }
    EXPECT_EQ(guardados, LimiteTextos::Limite(LimiteTextos::Clase::Catalogos) / (7 * kMiB));
    EXPECT_EQ(r.errnum, 50) << qPrintable(r.errdesc);
    EXPECT_EQ(ana->Pedir(QStringLiteral("CLC")).Campo("listacats").split(QLatin1Char('\n')).size(), guardados);
    // A schedule counts as well; a smaller definition in place of a big one
    // is taken, and then there is room again.
    const QString tarea = QStringLiteral("nombre=C0\n") + QString(5 * kMiB, QLatin1Char('t'));
    EXPECT_EQ(ana->Pedir(QStringLiteral("GT"), {{"tarea", tarea}}).errnum, 50);
    EXPECT_TRUE(
        ana->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", "C0"}, {"nuevo", "0"}, {"definicion", "x"}}).ok);
    EXPECT_TRUE(ana->Pedir(QStringLiteral("GT"), {{"tarea", tarea}}).ok);
    // The ceiling is the account's own.
    EXPECT_TRUE(
        beto->Pedir(QStringLiteral("GCAT"), {{"nombre_catalogo", "C0"}, {"nuevo", "1"}, {"definicion", grande}}).ok);

    const QString consulta(60 * 1024, QLatin1Char('c'));
    int consultas = 0;
    while ((r = ana->Pedir(QStringLiteral("FST"), {{"datos_frmsoporte", consulta}})).ok && consultas < 100)
        ++consultas;
    EXPECT_EQ(consultas, LimiteTextos::Limite(LimiteTextos::Clase::Consultas) / (60 * 1024));
    EXPECT_EQ(r.errnum, 50);

    // Uploaded records: the upload that passes the ceiling is kept whole
    // out, so the workstation still holds it.
    const QString entrada = QStringLiteral("1\t2024-05-10 10:00:00\t") + QString(kMiB, QLatin1Char('e'));
    const Lista ccl {{"fecha_desde", "2024-05-01"}, {"fecha_hasta", "2024-05-31"}, {"log_mostrar_info", "1"},
        {"log_mostrar_avisos", "1"}, {"log_mostrar_errores", "1"}};
    int subidas = 0;
    for (int lote = 0; lote < 20; ++lote) {
        QString datoslog;
        for (int i = 0; i < 7; ++i)
            datoslog += Registro(QStringLiteral("1006"), QStringLiteral("2024-05-10 10:00:00"),
                            QStringLiteral("R%1-%2").arg(lote).arg(i), QStringLiteral("ana"), QStringLiteral("PC-1"),
                            {entrada})
                + "\r\n\r\n";
        r = ana->Pedir(QStringLiteral("CCL"), ccl + Lista {{"datoslog", datoslog}});
        if (!r.ok)
            break;
        ++subidas;
    }
    EXPECT_EQ(r.errnum, 50);
    EXPECT_EQ(subidas, LimiteTextos::Limite(LimiteTextos::Clase::Registros) / (7 * kMiB));
    EXPECT_EQ(
        ana->Pedir(QStringLiteral("CCL"), ccl).Campo("listacablog").count(QStringLiteral("\r\n\r\n")), subidas * 7);
}

// A copy's log is stored as the uploaded records are, and counts with them
// toward the account's ceiling: a finish whose log would pass it is refused
// and leaves the copy open, and the other account is not held back.
TEST_F(ServicioPrueba, CopyLogsCountTowardTheRecordsCeiling)
{
    constexpr qint64 kMiB = 1024 * 1024;
    const QString entrada = QStringLiteral("1\t2024-05-10 10:00:00\t") + QString(7 * kMiB, QLatin1Char('e'));
    const QString log = Registro(QStringLiteral("1002"), QStringLiteral("2024-05-10 10:00:00"),
        QStringLiteral("Copia de seguridad"), QStringLiteral("ana"), QStringLiteral("PC-1"), {entrada});
    int terminadas = 0;
    Respuesta r;
    for (int i = 0; i < 12; ++i) {
        const QString id = Ibk(*ana, QStringLiteral("Datos"));
        r = ana->Pedir(QStringLiteral("FBK"), {{"id_backup", id}, {"resultado", "0"}, {"log", log}});
        if (!r.ok)
            break;
        ++terminadas;
    }
    EXPECT_EQ(r.errnum, 50) << qPrintable(r.errdesc);
    EXPECT_EQ(terminadas, LimiteTextos::Limite(LimiteTextos::Clase::Registros) / (7 * kMiB + 64));
    const QString idBeto = Ibk(*beto, QStringLiteral("Datos"));
    EXPECT_TRUE(beto->Pedir(QStringLiteral("FBK"), {{"id_backup", idBeto}, {"resultado", "0"}, {"log", log}}).ok);
}

} // namespace
