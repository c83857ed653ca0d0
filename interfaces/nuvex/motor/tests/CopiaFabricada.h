#pragma once

// A stored copy recorded on the service by hand, as another engine could
// have made it (a hostile or broken one, or one of an older format): its
// pieces enciphered under the account's key, so that only what the test
// chose differs from an engine's own copy.

#include "nuvex/motor/tests/EntornoMotor.h"

#include "nuvex/canal/ErrorComunicacion.h"
#include "nuvex/catalogo/Registro.h"
#include "nuvex/datos/ClaveDerivada.h"
#include "nuvex/datos/CodecPiezas.h"
#include "nuvex/datos/ResumenContenido.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace nuvex::prueba {

class CopiaFabricada
{
public:
    // Opens a copy of `catalogo`.
    CopiaFabricada(const EntornoMotor &e, const QString &catalogo)
        : m_cliente(e.NuevoCliente())
    {
        const QByteArray sal
            = QByteArray::fromHex(Pedir(QStringLiteral("OSC"), {})->Valor(QStringLiteral("sal_clave")).toLatin1());
        m_clave = nuvex::ClaveDerivada::DesdeTexto(EntornoMotor::ClaveCifrado, sal);
        m_codec = std::make_unique<nuvex::CodecPiezas>(m_clave, nuvex::CodecPiezas::Algoritmo::Aes256Gcm);
        m_id = Pedir(QStringLiteral("IBK"), {{QStringLiteral("nombre_catalogo"), catalogo}})
                   ->Valor(QStringLiteral("id_backup"))
                   .toLongLong();
    }

    // Uploads one piece of plain data; answers its identifier.
    QString Subir(const QByteArray &plano)
    {
        const QString pieza = m_codec->Identificador(plano);
        nuvex::ErrorComunicacion error;
        EXPECT_TRUE(m_cliente->PonerPieza(pieza, m_codec->Codificar(plano), error))
            << error.Descripcion().toStdString();
        return pieza;
    }

    // A full version of `ruta` whose content is `plano`, naming `piezas`
    // (lines as SAR takes them).
    void Anadir(const QString &ruta, const QByteArray &plano, const QString &piezas)
    {
        m_archivos.append(
            QJsonObject {{QStringLiteral("ruta"), ruta}, {QStringLiteral("tipo_copia"), QStringLiteral("Completa")},
                {QStringLiteral("id_clave"), m_clave->Id()}, {QStringLiteral("algoritmo"), QStringLiteral("AES256")},
                {QStringLiteral("piezas"), piezas}, {QStringLiteral("tamano_real"), QString::number(plano.size())},
                {QStringLiteral("fh_modificado"), QStringLiteral("2024-05-01 10:00:00")},
                {QStringLiteral("atributos"), QStringLiteral("420")},
                {QStringLiteral("hash"), nuvex::ResumenContenido::De(plano)}});
    }

    // Records the files and closes the copy; answers its number.
    qint64 Cerrar()
    {
        Pedir(QStringLiteral("SAR"),
            {{QStringLiteral("id_backup"), QString::number(m_id)},
                {QStringLiteral("archivos"),
                    QString::fromUtf8(QJsonDocument(m_archivos).toJson(QJsonDocument::Compact))}});
        nuvex::Registro log;
        log.setCodigo(QStringLiteral("1002"));
        log.setDescripcion(QStringLiteral("prueba"));
        log.setUsuario(QStringLiteral("u"));
        log.setEquipo(QStringLiteral("e"));
        log.setFechaHora(QDateTime::currentDateTime());
        Pedir(QStringLiteral("FBK"),
            {{QStringLiteral("id_backup"), QString::number(m_id)}, {QStringLiteral("resultado"), QStringLiteral("0")},
                {QStringLiteral("log"), log.Serializado()}});
        return m_id;
    }

private:
    ListaParametrosPtr Pedir(const QString &comando, const QList<QPair<QString, QString>> &parametros)
    {
        m_cliente->setComando(comando);
        for (const auto &[n, v] : parametros)
            m_cliente->AgregarParametro(n, v);
        EXPECT_TRUE(m_cliente->Ejecutar())
            << comando.toStdString() << ": " << m_cliente->Errores()->UltimoError()->Descripcion().toStdString();
        return m_cliente->Respuesta();
    }

    ClientePeticionesPtr m_cliente;
    std::shared_ptr<const nuvex::ClaveDerivada> m_clave;
    std::unique_ptr<nuvex::CodecPiezas> m_codec;
    qint64 m_id = 0;
    QJsonArray m_archivos;
};

} // namespace nuvex::prueba
