// The article's pricing: the price for a rate code (fixed rates or a sales
// price-list row) and the offers in force at a moment.
#include <memory>
#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"
#include "business/commercial/Oferta.h"
#include "business/commercial/OfertaDto.h"
#include "business/framework/Sentencia.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

namespace {

// The six rates of the article or of a variant.
struct TTarifas {
  double t1, t2, t3, t1s, t2s, t3s;
};

// The fixed rate that a (trimmed) rate code stands for; "1" and every code
// that names none of the others give rate 1.
double TarifaFija(const TTarifas& t, const std::string& codigo, bool conIva) {
  if (codigo == "2") return conIva ? t.t2s : t.t2;
  if (codigo == "3") return conIva ? t.t3s : t.t3;
  if (codigo == "1S") return t.t1s;
  if (codigo == "2S") return t.t2s;
  if (codigo == "3S") return t.t3s;
  return conIva ? t.t1s : t.t1;
}

// Looks the code up in TARIFARTLIN for the article (desglose null) or one of
// its variants; true with the row's price when a row is there.
bool PrecioDeLista(TIBSQL* sql, const std::string& tarifa, const std::string& articulo,
                   const TDesglose* desglose, bool conIva, double& precio) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("SELECT PTV, PTVS");
  sql->SQL().Add("FROM TARIFARTLIN");
  sql->SQL().Add("WHERE TARIFART_=:TARIFART_ AND ARTICULO_=:ARTICULO_");
  sql->SQL().Add(desglose != nullptr ? "AND DESGLOSE_=:DESGLOSE_" : "AND DESGLOSE_ IS NULL");
  sql->ParamByName("TARIFART_").SetString(tarifa);
  sql->ParamByName("ARTICULO_").SetString(articulo);
  if (desglose != nullptr) sql->ParamByName("DESGLOSE_").SetInteger(desglose->Codigo);
  if (!sql->Prepared()) sql->Prepare();
  sql->ExecQuery();
  const bool encontrado = !sql->Eof();
  if (encontrado) precio = sql->FieldByName(conIva ? "PTVS" : "PTV").AsFloat();
  sql->Close();
  return encontrado;
}

}  // namespace

double TArticulo::GetPrecioTarifa(TIBSQL* sql, const std::string& tarifa, TDesglose* desglose,
                                  bool conIva, double porcentaje) {
  const std::string codigo = qv::Trim(tarifa);
  const bool fija = codigo == "1" || codigo == "2" || codigo == "3";

  // The price of the article itself (d null) or of a variant: its price-list
  // row, else its fixed rate.
  auto precioDe = [&](const TDesglose* d, bool& deTarifaFija) {
    double precio = 0;
    deTarifaFija = false;
    if (!fija && PrecioDeLista(sql, tarifa, Codigo, d, conIva, precio)) return precio;
    deTarifaFija = true;
    const TTarifas t =
        d != nullptr
            ? TTarifas{d->Tarifa1, d->Tarifa2, d->Tarifa3, d->Tarifa1s, d->Tarifa2s, d->Tarifa3s}
            : TTarifas{Tarifa1, Tarifa2, Tarifa3, Tarifa1s, Tarifa2s, Tarifa3s};
    return TarifaFija(t, codigo, conIva);
  };

  bool deTarifaFija = false;
  double precio = precioDe(desglose, deTarifaFija);
  // A variant without its own rate sells at the article's price.
  if (desglose != nullptr && deTarifaFija && precio == 0) precio = precioDe(nullptr, deTarifaFija);
  if (porcentaje != 0) precio = precio * (1 + porcentaje / 100);
  return precio;
}

void TArticulo::CargarOfertasVigentes(TIBQuery* query, qv::TDateTime fecha) {
  LimpiarOfertas();

  static const char* const kTablas[] = {"OFERTA_XY", "OFERTA_VOL", "OFERTA_DTO"};
  static const char* const kAmbitos[] = {"AND (ARTICULO = :articulo)", "AND (MARCA_=:MARCA_)",
                                         "AND (SUBFAMILIA = :subfamilia)"};
  for (int pasada = 0; pasada < 3; ++pasada) {
    query->Close();
    query->SQL().Clear();
    for (int t = 0; t < 3; ++t) {
      const std::string tabla = kTablas[t];
      query->SQL().Add(std::string(t == 0 ? "" : "UNION ") + "SELECT DISTINCT " + tabla +
                       ".OFERTA_, TIPO FROM " + tabla + " JOIN OFERTADETALLE ON (" + tabla +
                       ".OFERTA_ = OFERTADETALLE.OFERTA_)");
      query->SQL().Add(
          "WHERE (CAST(FECHAINI + HORAINI AS TIMESTAMP) <= :fechahoy AND "
          "CAST(FECHAFIN + HORAFIN AS TIMESTAMP) >= :fechahoy)");
      query->SQL().Add(
          "AND SUBSTRING(DIASEMANA FROM mod(EXTRACT(WEEKDAY FROM CURRENT_DATE) + 6, 7)+1 FOR "
          "1)='1'");
      query->SQL().Add(kAmbitos[pasada]);
    }
    switch (pasada) {
      case 0:
        query->ParamByName("articulo").SetString(Codigo);
        break;
      case 1:
        query->ParamByName("MARCA_").SetString(Marca->Codigo);
        break;
      default:
        // An article without an attached subfamily has the empty code.
        query->ParamByName("subfamilia")
            .SetString(SubFamilia != nullptr ? SubFamilia->Codigo : std::string());
        break;
    }
    query->ParamByName("fechahoy").SetDateTime(fecha);

    if (Abrir(query) > 0) {
      auto consulta = std::make_unique<qv::db::TIBQuery>(query->Database(), query->Transaction());
      query->First();
      while (!query->Eof()) {
        const std::string tipo = query->FieldByName("TIPO").AsString();
        TOferta* oferta = nullptr;
        if (tipo == "XY") {
          oferta = new TOfertaXY;
        } else if (tipo == "VOL") {
          oferta = new TOfertaVol;
        } else if (tipo == "DTO") {
          oferta = new TOfertaDto;
        }
        if (oferta != nullptr) {
          Ofertas.Add(oferta);
          oferta->SetCodigo(query->FieldByName("OFERTA_").AsInteger());
          oferta->Consulta(consulta.get());
        }
        query->Next();
      }
    }
    query->Close();
  }
}

}  // namespace qv::business
