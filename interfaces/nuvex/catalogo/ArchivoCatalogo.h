#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace nuvex {

// One recorded file of a stored copy, as the stored-copy listing gives it
// (one line per file: the full path, then the fields below in this order),
// plus its mark for a restore or a deletion.
//
// What the fields hold on this service: TipoCopia the version's kind
// ("Completa"/"Diferencial"), Campo2 the version id, TamanoDescarga the bytes
// to download, Campo4 the version number, Campo5 the content hash, FechaCampo6
// the moment of the copy, FhModificado the file's modification date,
// FechaCampo8 its creation date, Campo9 its attributes, TamanoReal its size.
// A member that was never set keeps its empty value (empty text, 0, a null
// date).
class ArchivoCatalogo
{
public:
    QString TipoCopia() const { return m_tipoCopia; }
    void setTipoCopia(const QString &valor) { m_tipoCopia = valor; }
    QString Campo2() const { return m_campo2; }
    void setCampo2(const QString &valor) { m_campo2 = valor; }
    // Bytes, as decimal text.
    QString TamanoDescarga() const { return m_tamanoDescarga; }
    void setTamanoDescarga(const QString &valor) { m_tamanoDescarga = valor; }
    qint32 Campo4() const { return m_campo4; }
    void setCampo4(qint32 valor) { m_campo4 = valor; }
    QString Campo5() const { return m_campo5; }
    void setCampo5(const QString &valor) { m_campo5 = valor; }
    QDateTime FechaCampo6() const { return m_fechaCampo6; }
    void setFechaCampo6(const QDateTime &valor) { m_fechaCampo6 = valor; }
    QDateTime FhModificado() const { return m_fhModificado; }
    void setFhModificado(const QDateTime &valor) { m_fhModificado = valor; }
    QDateTime FechaCampo8() const { return m_fechaCampo8; }
    void setFechaCampo8(const QDateTime &valor) { m_fechaCampo8 = valor; }
    qint16 Campo9() const { return m_campo9; }
    void setCampo9(qint16 valor) { m_campo9 = valor; }
    // The file's size: a text whose leading number counts.
    QString TamanoReal() const { return m_tamanoReal; }
    void setTamanoReal(const QString &valor) { m_tamanoReal = valor; }

    // The mark of a restore or a deletion. The catalogue's marking calls set
    // it; setting it here directly counts just the same.
    bool Seleccionado() const { return m_seleccionado; }
    void setSeleccionado(bool valor) { m_seleccionado = valor; }

    // What a restore needs besides the fields: the full path the file was
    // recorded under (filled by the catalogue from its folder and name when
    // the file is added without one) and the id of the recorded version.
    QString Ruta() const { return m_ruta; }
    void setRuta(const QString &valor) { m_ruta = valor; }
    // The value set last; when none was set, Campo2 read as a whole number
    // (0 when it is not one).
    qint64 IdVersion() const;
    void setIdVersion(qint64 valor)
    {
        m_idVersion = valor;
        m_idVersionPuesto = true;
    }

    // The size in bytes that the counters use: the leading number of
    // TamanoReal, else that of TamanoDescarga, else 0.
    qint64 TamanoBytes() const;
    // The leading whole number of a text (blanks before it skipped), or -1
    // when it does not start with one; a number too large for 64 bits is -1.
    static qint64 NumeroInicial(const QString &texto);

private:
    QString m_tipoCopia;
    QString m_campo2;
    QString m_tamanoDescarga;
    qint32 m_campo4 = 0;
    QString m_campo5;
    QDateTime m_fechaCampo6;
    QDateTime m_fhModificado;
    QDateTime m_fechaCampo8;
    qint16 m_campo9 = 0;
    QString m_tamanoReal;
    bool m_seleccionado = false;
    QString m_ruta;
    qint64 m_idVersion = 0;
    bool m_idVersionPuesto = false;
};

using ArchivoCatalogoPtr = std::shared_ptr<ArchivoCatalogo>;

} // namespace nuvex
