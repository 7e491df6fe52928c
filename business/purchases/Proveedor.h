// TProveedor: the ERP supplier, one row of PROVEEDOR keyed by the text code
// PROVEEDOR_, with its contact persons (CONTACTOPROV). It owns its payment
// terms, its own and its payment bank account (each with a bank of its own),
// its payables portfolio, its salesperson and its contacts; province and
// country are embedded values. TRefProveedor is one row of REFSPROVEEDOR: a
// supplier's own reference for an article, held in the article's list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/AlUsar.h"
#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TArticulo;
class TBanco;
class TCarteraPagos;
class TContactoProveedor;
class TCuentaBancaria;
class TFormaPago;
class TPais;
class TPosibleProveedor;
class TProvincia;
class TVendedor;

class TProveedor : public TObjetoGestion {
 public:
  // Builds every owned object; touches no database.
  TProveedor();
  // Frees the payment terms, the own account's bank and the account, the
  // payment account's bank and the account, the portfolio, the salesperson
  // and the contacts.
  ~TProveedor() override;
  TProveedor(const TProveedor&) = delete;
  // Copies every field (INTST_TIPO included) and assigns the salesperson,
  // the payment terms, both bank accounts with their banks' entity and
  // branch, the province and the country; the contacts, the portfolio and
  // the base state stay.
  TProveedor& operator=(const TProveedor& o);

  // PROVINCIA_ is its code, its name is what a write stores in PROVINCIA;
  // it owns a country of its own. Never null.
  TAlUsar<TProvincia> Provincia;
  // PAIS_ is its code; its name is what a write stores in PAIS. Never null.
  TAlUsar<TPais> Pais;

  // ---- fields, in the order of the record ----
  std::string PROVEEDOR_;  // at most 8 characters
  std::string NOMBRE;
  std::string NIF;
  std::string DIRECCION;
  std::string POBLACION;
  std::string PROVINCIA;  // province name as read from the row
  std::string CPOSTAL;
  std::string PAIS;  // country name as read from the row
  std::string TLFFIJO;
  std::string TLFMOVIL;
  std::string FAX;
  std::string EMAIL;
  std::string WWW;
  char CEE = 'N';
  std::string OBSERVACIONES;
  int32_t TIPOIVA = 1;
  double DTO = 0;
  std::string CTACON;
  std::string TIPOOPER;
  char ACTIVO = 'S';
  qv::TDateTime FECHAALTA = 0;
  double DEBE = 0;
  double HABER = 0;
  double SALDO = 0;
  int16_t DIAPAGO1 = 0;
  int16_t DIAPAGO2 = 0;
  int16_t DIAPAGO3 = 0;
  double RECFINANCIERO = 0;
  std::string OBS_ESTADO;
  double PORRETENCION = 0;
  int32_t TIPORETENCION = 0;
  double LIMITECOMPRA = 0;
  double PORIMPESPECIAL = 0;
  std::string CTACONANTICIPOS;
  double ANTICIPOS = 0;
  bool PRVVALIDADO = false;
  std::string PATH_CARPETA_DOCUMENTACION;
  std::string INTST_CONDICIONES_;
  int32_t INTST_NATURALEZA_ = 0;
  int32_t INTST_TRANSPORTE_ = 0;
  int32_t INTST_PUERTO_ = 0;
  int32_t INTST_REG_ = 0;
  // The Intrastat flow as a character code: 0 until a row is read, then
  // 'I'; Limpiar leaves it.
  int32_t INTST_TIPO = 0;
  char CONTROL_RIESGO = 'N';
  char CONTROL_RIESGO_EN = 'F';
  char CRITERIOCAJA = 'N';

  // ---- owned objects, never null; each is made on its first use (most
  // holders of a supplier read only its code), reading as the object the
  // constructor used to make ----
  TAlUsar<TFormaPago> FormaPago;  // FORMAPAGO_
  // ENTIDAD, SUCURSAL (its bank) and CUENTA_; the supplier owns the bank,
  // the account only refers to it.
  TAlUsar<TCuentaBancaria> CuentaBancaria;
  TAlUsar<TBanco> BancoCuenta;
  // ENTIDAD_PAGO, SUCURSAL_PAGO (its bank) and CUENTA_PAGO.
  TAlUsar<TCuentaBancaria> CuentaBancariaPago;
  TAlUsar<TBanco> BancoCuentaPago;
  // Given this supplier as its owner.
  TAlUsar<TCarteraPagos> CarteraPagos;
  TAlUsar<TVendedor> Vendedor;        // VENDEDOR_PRO
  TObjectList<TContactoProveedor> Contactos;  // CONTACTOPROV
  // False while the list does not hold the stored contacts because their
  // load failed: Update then leaves the stored contacts alone instead of
  // replacing them by what the list holds. True after construction,
  // Limpiar and a load that succeeded.
  bool ContactosCargados = true;

  // Back to a new supplier: CEE 'N', TIPOIVA 1, TIPOOPER "01", ACTIVO 'S',
  // FECHAALTA now, the rest empty or 0 (INTST_TIPO stays); province,
  // country, payment terms (code 0), salesperson, both accounts with their
  // banks and the portfolio cleared; the contacts freed. New 1, modified 0,
  // updated 0.
  void Limpiar() override;
  // Reads the row (the optional columns VENDEDOR_PRO,
  // PATH_CARPETA_DOCUMENTACION, the INTST_ ones and CRITERIOCAJA only when
  // present; the province and country part ignores its failures); the
  // payment terms, the own account and its bank read the same row;
  // INTST_TIPO becomes 'I'. Updated 1, new 0, modified 0, also after a
  // failure, which ends the read with the fields read so far.
  void LeerCampos(TDataSet* dataset) override;
  // The same read, answering whether it got to the end.
  bool LeerFila(TDataSet* dataset);
  // Loads the supplier of the code with its contacts; the rows found (0
  // changes nothing). A row that cannot be read is reported as an "Error"
  // and answers 0. A failed contact load leaves the supplier loaded and
  // ContactosCargados false.
  int32_t Consulta(TIBQuery* query) override;
  // Inserts the PROVEEDOR row (payment days sorted, registration date now);
  // neither contacts nor bank rows. All three flags 0; rows inserted.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the PROVEEDOR row, the contacts (when they were loaded) and,
  // when marked modified, the own account's IBAN and its bank's BIC.
  // updated = 1; the rows of the supplier update.
  int32_t Update(TIBSQL* sql) override;
  // SALDO alone; rows affected.
  int32_t ActualizarSaldo(TIBSQL* sql);
  // DEBE and HABER from the amounts given (the members stay); rows affected.
  int32_t ActualizarDebeHaber(TIBSQL* sql, double debe, double haber);
  // Replaces the list by the stored contacts, ordered by number, with the
  // names of their province and country; the rows read.
  int32_t CargarContactos(TIBQuery* query);
  // Deletes every stored contact of the supplier.
  void EliminarContactos(TIBSQL* sql);
  // Inserts every contact of the list, numbered 1 to n in list order.
  void InsertarContactos(TIBSQL* sql);
  // PROVEEDOR_ as text.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // NOMBRE.
  std::string GetDescripcion() override;
  // Always empty.
  std::string GetImagen() override;

  // Fills the identity and contact fields, the salesperson, the province
  // and the country from a lead; FECHAALTA becomes today (no time).
  TProveedor& AsignarPosibleProveedor(const TPosibleProveedor& p);

  // Frees every contact; returns how many there were.
  int32_t LimpiarContactos();

  void SetCodigo(const std::string& v) { PROVEEDOR_ = v; }
  void SetNombre(const std::string& v) { NOMBRE = v; }
  void SetCuentaContable(const std::string& v) { CTACON = v; }
  void SetFechaAlta(qv::TDateTime v) { FECHAALTA = v; }
  void SetSaldo(double v) { SALDO = v; }
  void SetCuentaAnticipos(const std::string& v) { CTACONANTICIPOS = v; }
  void SetIntstCondiciones(const std::string& v) { INTST_CONDICIONES_ = v; }
  void SetIntstNaturaleza(int32_t v) { INTST_NATURALEZA_ = v; }
  void SetIntstTransporte(int32_t v) { INTST_TRANSPORTE_ = v; }
  void SetIntstPuerto(int32_t v) { INTST_PUERTO_ = v; }
  void SetIntstReg(int32_t v) { INTST_REG_ = v; }

 private:
  void PonerParametros(TIBSQL* sql);

  // The registration date the salesperson takes when it is made: the time
  // this supplier was built or last cleared while the salesperson did not
  // exist yet, as an eagerly made one would hold.
  qv::TDateTime altaVendedor_ = 0;
};

// A supplier's reference for an article. The owning article is attached by
// whoever holds the reference and never freed here.
class TRefProveedor {
 public:
  TRefProveedor() = default;
  ~TRefProveedor() = default;
  TRefProveedor(const TRefProveedor&) = delete;
  TRefProveedor& operator=(const TRefProveedor&) = delete;

  std::string ARTICULO_;
  std::string PROVEEDOR_;
  std::string REFARTICULO_;       // the supplier's own reference
  TArticulo* Articulo = nullptr;  // not owned

  // Attaches the article and takes its code as the reference's ARTICULO_.
  void SetArticulo(TArticulo* v);

  // Inserts the row when the reference text is not empty and an article is
  // attached: the reference's ARTICULO_, supplier code and reference, then
  // the article's unit, sales VAT type, subfamily and the subfamily's family
  // (each NULL when empty, the VAT type when not above 0) and the code of
  // its usual supplier, always as text (empty, not NULL, without one).
  // Otherwise writes nothing and returns 0. Rows affected.
  int32_t Save(qv::db::TIBSQL* sql);
  // True when the row of the article (its code; ARTICULO_ without one),
  // this supplier code and this reference exists. Database errors reach the
  // caller.
  bool Existe(qv::db::TIBQuery* query);
};

}  // namespace qv::business
