#pragma once

#include <QString>

#include <functional>
#include <memory>

class QFile;

namespace dao {
class Database;
}

namespace servicio {

// The folder of one service repository: the metadata database
// "repositorio.db" and the piece files under "piezas/". Piece files are
// named by the account's number and the piece's identifier only, pack files
// by the account's number and a name the service drew, never by a text a
// client chose.
class Repositorio
{
public:
    explicit Repositorio(QString carpeta);
    ~Repositorio();
    Repositorio(const Repositorio &) = delete;
    Repositorio &operator=(const Repositorio &) = delete;

    // The open metadata database; opens it (creating the folder, the file
    // and the tables when missing) on first use. Raises dao::ErrorDao, or
    // ErrorPeticion when the folder cannot be made.
    dao::Database &Bd();

    QString Carpeta() const { return m_carpeta; }
    // Final place of a piece of an account.
    QString RutaPieza(qint64 cuenta, const QString &idPieza) const;
    // Final place of a pack of small pieces of an account (its name is made
    // by the service: hexadecimal digits only).
    QString RutaPaquete(qint64 cuenta, const QString &paquete) const;
    // Folder for files being written (same file system as the pieces, so a
    // rename puts a finished file in place atomically).
    QString CarpetaTemporal() const;

    // Writes `largo` bytes of `datos` to the open `archivo` (a piece or a
    // pack being prepared): false, with errno saying why, when not all of
    // them went. The usual writer is QFile's own; the service's tests put
    // one here, before any request, that fails as a full disk does.
    using Escritura = std::function<bool(QFile &archivo, const char *datos, qint64 largo)>;
    void PonerEscritura(Escritura escritura);
    bool Escribir(QFile &archivo, const char *datos, qint64 largo) const;

    // Makes the folder `ruta` and those above it that are missing, each for
    // the owner only (0700) whatever the umask; false when one cannot be made.
    static bool CrearCarpeta(const QString &ruta);
    // Reads the whole database (indexes included); raises ErrorPeticion with
    // what is damaged and how to recover when it is not sound.
    static void ComprobarIntegridad(dao::Database &bd);
    // Brings every folder and file below the repository down to the
    // owner's (0700, 0600) where an earlier build or another umask left it
    // wider; symbolic links are left alone. Raises ErrorPeticion for one
    // that cannot be tightened (outside a network share).
    void RestringirTodo() const;

private:
    void QuitarTemporalesViejos();
    void QuitarTablasDePlantilla();
    void CrearEsquema();
    void AnadirHuella();
    void VersionesCompactas();
    void PiezasNumeradas();
    void AnadirPaquetes();
    void AnadirUsoPiezas();
    void QuitarRutasDeCopias();
    void PiezasPorSusBytes();
    void SoloBasesEnIndice();
    void AnadirControlRuta();
    void AnadirExtendidos();

    QString m_carpeta;
    std::shared_ptr<dao::Database> m_bd;
    Escritura m_escritura;
};

} // namespace servicio
