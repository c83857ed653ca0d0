#pragma once

#include "client/controls/CBitmap.h"
#include "client/controls/ConversorColorPNG.h"
#include "client/controls/DecodificadorDeflate.h"
#include "client/controls/ErrorPNG.h"
#include "client/controls/ICajaImagen.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace controles {

// The PNG picture loader: reads one PNG file whole, decodes it with its own deflate decoder, mixes transparent and
// semi-transparent pixels with the background and draws the picture into a picture box.
//
// The dialogs that show a picture keep one loader and call, in this order: PicBox, SetToBkgrnd, BackgroundPicture,
// SetAlpha, SetTrans, OpenPNG. The settings stay across loads; everything a file gives (header, palette,
// transparency, background, texts, gamma, time) is cleared at the start of every OpenPNG, so nothing of one file is
// ever used for the next.
class LoadPNG
{
public:
    // Error numbers.
    static constexpr int SinError = 0;
    static constexpr int NoEsPNG = 1;
    static constexpr int FragmentoCortado = 3;
    static constexpr int SinDatosImagen = 4;

    // Size limits: a picture of more pixels, or a file larger than this, is refused before anything is allocated.
    static constexpr int64_t MaximoPixeles = int64_t {1} << 24;
    static constexpr int MaximoLado = 16384;
    static constexpr int64_t MaximoArchivo = int64_t {64} << 20;
    static constexpr int64_t MaximoTextoDescomprimido = int64_t {1} << 20;
    // The work a file can cause follows its size: the picture may come to at most this many bytes (its decoded data,
    // or 4 bytes a pixel, whichever is more) per byte of the file, or to the floor below whatever the file's size.
    // A dialog picture (a logo of up to 1024 x 1024 pixels) stays under the floor and a photograph far under the
    // proportion; a picture beyond both is no picture a dialog shows, and a small file can no longer make the loader
    // fill hundreds of megabytes.
    static constexpr int64_t MaximaExpansion = 64;
    static constexpr int64_t MinimoSinProporcion = int64_t {4} << 20;

    // Reads, decodes and draws the file. Always answers 0: the outcome is ErrorNumber (1 missing file or no PNG
    // signature, 3 a chunk runs past the end of the file or the file ends before IEND, 4 no image data) and, for
    // every other failure, UltimoError.
    int OpenPNG(const QString &ruta);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Bitdepht() const { return m_bitdepht; }
    int ColorType() const { return m_colorType; }
    int Compression() const { return m_compression; }
    int Filter() const { return m_filter; }
    int Interlacing() const { return m_interlacing; }
    int ErrorNumber() const { return m_errorNumber; }
    bool HaveAlpha() const { return m_alfa; }
    bool HaveTransparence() const { return m_transparencia; }
    void SetTrans(bool activo) { m_setTrans = activo; }
    void SetAlpha(bool activo) { m_setAlpha = activo; }
    bool HasBKGDChunk() const { return m_fondoLeido; }
    // The bKGD colour as red + 256 x green + 65536 x blue.
    int32_t BkgdColor() const { return m_bkgdColor; }
    // The tEXt chunks, each as keyword, NUL, text, NUL.
    QString Text() const { return m_text; }
    // The zTXt chunks, each as keyword, NUL, decompressed text, NUL.
    QString zText() const { return m_zText; }
    // The tIME chunk as "DD.MM.YYYY hh:mm:ss".
    QString ModiTime() const { return m_modiTime; }
    double gama() const { return m_gamma / 100000.0; }
    // The boxes are kept, not owned: each must outlive the loads that use it.
    // The box whose pixels are the background of transparent pixels; none gives a plain colour.
    void BackgroundPicture(ICajaImagen *caja) { m_fondoCaja = caja; }
    // An own background colour (red in the low byte) for when there is no background box; 0 means none.
    void SetOwnBkgndColor(bool OwnBkgndOn, int32_t color);
    // The box that receives the picture.
    void PicBox(ICajaImagen *NewPicBox) { m_picBox = NewPicBox; }
    // The drawing offset (also where the background is taken from) and the flag that keeps the box's size.
    void SetToBkgrnd(bool SetToBG, int32_t X, int32_t Y);

    // The failure that ended the last OpenPNG besides the error numbers; number 0 when there was none.
    const ErrorPNG &UltimoError() const { return m_error; }
    // The loader's bitmap stage, as the last load left it.
    const CBitmap &Bitmap() const { return m_bitmap; }

private:
    void LimpiarCarga();
    bool Fallar(int numero, const QString &descripcion);
    // Walks the chunks of the file; the buffer is changed (the image data are joined in it).
    void LeerArchivo(std::span<uint8_t> archivo);
    void ReadHeader(std::span<const uint8_t> datos);
    void ReadBackground();
    bool ReadCompressedText(std::span<const uint8_t> datos);
    bool ReadTime(std::span<const uint8_t> datos);
    bool DecodeImage(std::span<const uint8_t> imagen, int64_t tamanoArchivo);
    bool ValidarCabecera();
    bool ValidarProporcion(int64_t trabajo, int64_t tamanoArchivo);
    int Inflate(std::vector<uint8_t> &datos, int64_t tamanoEsperado, DecodificadorDeflate::AlLlenarse alLlenarse);
    int Inflate(std::span<const uint8_t> entrada, std::vector<uint8_t> &salida, int64_t tamanoEsperado,
        DecodificadorDeflate::AlLlenarse alLlenarse);
    int Inflate(
        std::span<const uint8_t> entrada, std::span<uint8_t> destino, int64_t &escritos, int64_t tamanoEsperado);
    // Shows the loader's one message when the decoding failed on a code table; answers `resultado`.
    int AvisarFallo(int resultado);
    // Fails the load when the image data did not decode to `esperado` bytes.
    bool ComprobarInflado(int64_t escritos, int64_t esperado);
    // Non-interlaced truecolour and grey-alpha pictures, decoded, restored and converted in the picture's own room.
    bool DecodificarColor(std::span<const uint8_t> comprimidos, int bitsPixel, int64_t esperado);
    // Those pictures from their samples (at the start of `memoria`) to the drawn picture.
    bool ConvertirColor(BufferPixeles::Almacen memoria);
    bool Convertir(std::vector<uint8_t> &buffer, int &bits, bool &arribaPrimero);
    bool IndexedToBGRA(std::vector<uint8_t> &buffer, int bits, const std::vector<uint8_t> *transparentes);
    bool Composite(std::vector<uint8_t> &bgraAbajoArriba);
    // The background of transparent pixels: the background box's pixels where the picture goes (the box grown to
    // the picture first), or the own or bKGD colour without a box.
    ConversorColorPNG::Fondo PrepararFondo();
    bool DibujarPendiente();
    bool Dibujar(const std::vector<uint8_t> &buffer, int bits, bool arribaPrimero);
    std::vector<uint16_t> ClaveTransparente(int muestras) const;

    // What the file gave.
    std::vector<uint8_t> m_paleta;
    int m_profundidadTrabajo = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bitdepht = 0;
    int m_colorType = 0;
    int m_compression = 0;
    int m_filter = 0;
    int m_interlacing = 0;
    bool m_cabeceraLeida = false;
    bool m_paletaLeida = false;
    int m_errorNumber = 0;
    ErrorPNG m_error;
    bool m_alfa = false;
    std::vector<uint8_t> m_trns;
    bool m_transparencia = false;
    int m_entradasPaleta = 0;
    std::vector<uint8_t> m_bkgd;
    bool m_fondoLeido = false;
    int32_t m_bkgdColor = 0;
    QString m_text;
    QString m_modiTime;
    QString m_zText;
    int32_t m_gamma = 0;

    // Settings, kept across loads.
    bool m_setAlpha = false;
    bool m_setTrans = false;
    int32_t m_x = 0;
    int32_t m_y = 0;
    ICajaImagen *m_fondoCaja = nullptr;
    bool m_fondoPropioActivo = false;
    int32_t m_fondoPropio = 0;
    ICajaImagen *m_picBox = nullptr;
    bool m_setToBG = false;

    DecodificadorDeflate m_deflate;
    CBitmap m_bitmap;
};

} // namespace controles
