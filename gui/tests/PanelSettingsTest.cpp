// The settings file keys, the stored passwords and the file's protection;
// the accepted order states in PS_CONFIG; the autoconfiguration document;
// the user-log records; the list addresses of the lookup.
#include <sys/stat.h>

#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "gui/association/LookupDialog.h"
#include "gui/config/AutoConfigDocument.h"
#include "gui/config/ConfigForm.h"
#include "gui/config/OrderStates.h"
#include "gui/config/PanelSettings.h"
#include "gui/shell/PendingOrders.h"
#include "gui/shell/UserLogModel.h"
#include "gui/tests/GuiTestSupport.h"
#include "platform/runtime/UUE.h"

using namespace qv::gui;

// Checks the panel's settings logic without opening a window: values go from a PanelSettings
// object into an ini file on disk, and are read back either raw or through a second object, so a
// fault in saving is not hidden by a matching one in loading. Refused saves are judged by
// comparing the file's whole text before and after. The remaining tests feed fixed input to the
// log parser and model, the mail configuration binding, the address builders and the number
// formats, and run the order states against a test database. The file tests share one temporary
// directory but each uses its own file name, so none depends on another having run.
class PanelSettingsTest : public QObject {
  Q_OBJECT
 private:
  std::string dir_ = qv::guitest::TempDir("settings");
  // Gives a path inside the shared directory; a name used by two tests would let the one see the
  // other's keys.
  std::string Path(const char* n) { return dir_ + "/" + n; }

 private slots:
  // QtTest calls a slot of this name once, after the last test function, so the files stay
  // available to every test before it.
  void cleanupTestCase() { std::filesystem::remove_all(dir_); }

  // Loading a file without keys must leave usable defaults, and the two saves together must then
  // write out the full set of keys. The key counts per section catch a setting that is added to
  // the object but forgotten in the save, so they change whenever a key is added or removed.
  void EmptyFileShowsDefaultsAndSaveWritesEveryKey() {
    qv::IniFile ini(Path("empty.ini"));
    PanelSettings s;
    s.Load(ini);
    QCOMPARE(s.tipoIntervaloPedidos, 1);
    QCOMPARE(s.cantidad, std::string("10"));
    QCOMPARE(s.userAgent, std::string("Embarcadero URI Client/1.0"));
    QCOMPARE(s.idSerie, -1);
    QCOMPARE(s.smtpPort, std::string("587"));
    QVERIFY(s.imagenStream && s.pedidosPropiedadesDinamicas && s.actualizarPedidoMin);
    s.SavePrestaShop(ini);
    s.SaveService(ini);
    QCOMPARE(ini.ReadSection(kSecPrestaShop).size(), size_t(46));
    QCOMPARE(ini.ReadSection(kSecDataSnap).size(), size_t(3));
    QCOMPARE(ini.ReadSection(kSecNoIp).size(), size_t(4));
    QCOMPARE(ini.ReadSection(kSecEmail).size(), size_t(13));
    // The service's own default of a missing key no longer matters.
    QCOMPARE(ini.ReadInteger(kSecPrestaShop, "Tipo intervalo pedidos", 0), 1);
    // The fallback passed here, 1, differs from the panel's default of 10, so the result can only
    // come from a written key.
    QCOMPARE(ini.ReadInteger(kSecEmail, "Cantidad", 1), 10);
  }

  // Gives many settings values other than their defaults, so that two keys swapped in the save
  // would show. The table reads the raw text by section and key name, which pins the names and the
  // stored form: booleans as 1, numbers as plain digits.
  void EachKeyReadsBackByName() {
    qv::IniFile ini(Path("distinct.ini"));
    PanelSettings s;
    s.bdOrdalisERP = "/srv/erp/EMP.FDB";
    s.urlPrestaShop = "https://shop.example";
    // The blanks around the number must be gone in the file: the table expects "120".
    s.pedidoMinimo = " 120 ";
    s.timeout = "45";
    s.idSerie = 3;
    s.serie = "S3";
    s.idAlmacen = 2;
    s.almacen = "ALM2";
    s.urlWebservice = true;
    s.debug = true;
    s.protocoloSSL = 6;
    s.httpPort = "8443";
    s.noIpPassword = "n0-ip secret";
    s.mailPassword = "mail pass";
    s.tls = true;
    s.versionSSL = 5;
    s.SavePrestaShop(ini);
    s.SaveService(ini);
    struct Case {
      const char* section;
      const char* key;
      const char* stored;
    };
    const Case cases[] = {
        {kSecPrestaShop, "BD Ordalis ERP", "/srv/erp/EMP.FDB"},
        {kSecPrestaShop, "URL PrestaShop", "https://shop.example"},
        {kSecPrestaShop, "Pedido minimo", "120"},
        {kSecPrestaShop, "Timeout", "45"},
        {kSecPrestaShop, "Id Serie PrestaShop", "3"},
        {kSecPrestaShop, "Serie PrestaShop", "S3"},
        {kSecPrestaShop, "Id Almacen PrestaShop", "2"},
        {kSecPrestaShop, "Almacen PrestaShop", "ALM2"},
        {kSecPrestaShop, "Url webservice", "1"},
        {kSecPrestaShop, "Debug", "1"},
        {kSecPrestaShop, "ProtocoloSSL", "6"},
        {kSecPrestaShop, "Imagen Stream", "1"},
        {kSecDataSnap, "HttpPort", "8443"},
        {kSecEmail, "TLS", "1"},
        {kSecEmail, "Version SSL", "5"},
        {kSecEmail, "DirRemitente", kRemitentePorDefecto},
    };
    // No case expects "?", so a key that is missing or spelt differently fails instead of passing
    // on a default.
    for (const auto& c : cases) QCOMPARE(ini.ReadString(c.section, c.key, "?"), std::string(c.stored));
    // The passwords are compared through a second object, not in the table, because their stored
    // text is encoded.
    PanelSettings back;
    back.Load(ini);
    QCOMPARE(back.idSerie, 3);
    QCOMPARE(back.noIpPassword, std::string("n0-ip secret"));
    QCOMPARE(back.mailPassword, std::string("mail pass"));
  }

  // The stored text must neither equal the password nor contain a readable part of it, and must
  // decode with plain UUDecode to the same password.
  void PasswordsAreStoredEncoded() {
    qv::IniFile ini(Path("pw.ini"));
    PanelSettings s;
    s.mailPassword = "Secreto-1";
    s.SaveService(ini);
    const std::string stored = ini.ReadString(kSecEmail, "Password", "");
    QVERIFY(stored != "Secreto-1");
    QVERIFY(stored.find("Secreto") == std::string::npos);
    QCOMPARE(qv::UUDecode(stored), std::string("Secreto-1"));  // as the service reads it
    // A value that is not encoded leaves the field as it was.
    ini.WriteString(kSecEmail, "Password", "\x7f\x7f");
    PanelSettings t;
    // Set before the load, so that a field left alone can be told from one emptied by a failed
    // decode.
    t.mailPassword = "kept";
    t.LoadService(ini);
    QCOMPARE(t.mailPassword, std::string("kept"));
  }

  // Text that is no number gives -1, the same value as a missing key. The second load into the
  // same object shows that a good number replaces that -1.
  void NonNumericSeriesPositionReadsAsNone() {
    qv::IniFile ini(Path("serie.ini"));
    ini.WriteString(kSecPrestaShop, "Id Serie PrestaShop", "abc");
    PanelSettings s;
    s.LoadPrestaShop(ini);
    QCOMPARE(s.idSerie, -1);
    ini.WriteString(kSecPrestaShop, "Id Serie PrestaShop", "3");
    s.LoadPrestaShop(ini);
    QCOMPARE(s.idSerie, 3);
  }

  // A bad number stops the save before anything is written.
  void BadNumberWritesNothing() {
    const std::string path = Path("bad.ini");
    qv::IniFile ini(path);
    ini.WriteString(kSecPrestaShop, "URL PrestaShop", "https://old");
    // The file is compared as raw text, so even a key written and then put back in another place
    // would show. The old URL gives the save something to overwrite.
    const std::string before = qv::guitest::ReadFile(path);
    struct Case {
      const char* field;
      std::string PanelSettings::*member;
    };
    // Pairs each edit's name, as InvalidField reports it, with the member behind it, so one loop
    // can spoil a single field at a time.
    const Case cases[] = {{"edTimeout", &PanelSettings::timeout},
                          {"edPedidoMinimo", &PanelSettings::pedidoMinimo},
                          {"edMaxMBDoc", &PanelSettings::maxMBDoc},
                          {"edRepeticionMail", &PanelSettings::cantidad}};
    for (const auto& c : cases) {
      // A fresh object in each round keeps the other fields valid; the new URL is the change that
      // must not reach the file.
      PanelSettings s;
      s.urlPrestaShop = "https://new";
      s.*c.member = "12x";
      QCOMPARE(s.InvalidField().value_or(""), std::string(c.field));
      bool raised = false;
      try {
        // The document size and the mail repeat count are written by the service half of the save,
        // the other two by the PrestaShop half; calling the wrong half would raise nothing.
        if (std::string(c.field) == "edMaxMBDoc" || std::string(c.field) == "edRepeticionMail") s.SaveService(ini);
        else s.SavePrestaShop(ini);
      } catch (const qv::EConvertError& e) {
        raised = true;
        QCOMPARE(std::string(e.what()), std::string("'12x' no es un valor entero válido"));
      }
      QVERIFY(raised);
      QCOMPARE(qv::guitest::ReadFile(path), before);
    }
    // Empty text is no number, while blanks around it and a minus sign are accepted. The fallback
    // 0 differs from -7, so a refusal cannot pass for a result.
    QVERIFY(!EnteroEstricto(""));
    QCOMPARE(EnteroEstricto(" -7 ").value_or(0), -7);
  }

  // Every port edit: digits giving 1 to 65535, or the save is refused
  // before anything is written.
  void BadPortWritesNothing() {
    const std::string path = Path("port.ini");
    qv::IniFile ini(path);
    ini.WriteString(kSecEmail, "SMTP", "smtp.old");
    const std::string before = qv::guitest::ReadFile(path);
    struct Puerto {
      std::string PanelSettings::*field;
      const char* edit;
      bool service;
    };
    // The flag tells which half of the settings owns the port, and so which check must name the
    // edit and which half of the save must refuse it.
    const Puerto puertos[] = {{&PanelSettings::puertoServidor, "edPuertoSistema", false},
                              {&PanelSettings::puertoEmpresa, "edPuertoEmpresa", false},
                              {&PanelSettings::httpPort, "edHttpPort", true},
                              {&PanelSettings::smtpPort, "edPuerto", true}};
    for (const Puerto& p : puertos) {
      // 0 and 65536 lie just outside the range, and 99999999999 is too large for a 32-bit integer.
      // "+25" would be in range as a number but is refused for its sign: only digits count.
      for (const char* bad : {"", "0", "65536", "70000", "5a7", "-25", "+25", "99999999999"}) {
        PanelSettings s;
        s.smtp = "smtp.new";
        s.*p.field = bad;
        const auto invalid = p.service ? s.InvalidServicePort() : s.InvalidPrestaShopPort();
        QVERIFY2(invalid.value_or("") == p.edit, qPrintable(QString::fromUtf8(p.edit) + " " + bad));
        // A port edit is no whole-number field: every port edit is refused in one text.
        QVERIFY2(!s.InvalidField(), qPrintable(QString::fromUtf8(p.edit) + " " + bad));
        QCOMPARE(QString::fromStdString(TextoPuertoNoValido(bad)),
                 QString::fromUtf8("'%1' no es un puerto válido (de 1 a 65535)").arg(QString::fromUtf8(bad)));
        try {
          // Asks only for the half that owns the bad port, so the refusal must come from that
          // half's own check.
          s.Save(ini, !p.service, p.service);
          QFAIL("saved");
        } catch (const qv::EConvertError& e) {
          QCOMPARE(std::string(e.what()), TextoPuertoNoValido(bad));
        }
        // With both halves asked for, the good half must not be written before the bad one is
        // refused. For a bad edPuerto, the PrestaShop keys would otherwise already be in the file
        // when the error is raised, and the comparison below would fail.
        QVERIFY_THROWS_EXCEPTION(qv::EConvertError, s.Save(ini, true, true));
        QCOMPARE(qv::guitest::ReadFile(path), before);
      }
    }
    // After the refusals, the limits 1 and 65535 themselves must pass and be saved as typed.
    PanelSettings ok;  // the defaults pass
    QVERIFY(!ok.InvalidPrestaShopPort() && !ok.InvalidServicePort());
    ok.smtpPort = "65535";
    ok.puertoEmpresa = "1";
    ok.puertoServidor = "3051";
    ok.httpPort = "65535";
    ok.Save(ini, true, true);
    QCOMPARE(ini.ReadString(kSecEmail, "SMTPPort", ""), std::string("65535"));
    QCOMPARE(ini.ReadString(kSecPrestaShop, "PuertoServidor", ""), std::string("3051"));
    QCOMPARE(ini.ReadString(kSecDataSnap, "HttpPort", ""), std::string("65535"));
  }

  // Stored ports: a key holding no port is told with its key and the file
  // (a missing key is none: its default stands), and the REST server's port
  // is shown as stored, not turned into its default unseen.
  void StoredPortsThatAreNoPorts() {
    const std::string path = Path("stored-ports.ini");
    qv::IniFile ini(path);
    // A file without any of the keys gives no message.
    QVERIFY(PuertosGuardadosNoValidos(ini).empty());
    // The one valid port among the four, so three messages are expected, not four.
    ini.WriteString(kSecPrestaShop, "PuertoServidor", "3050");
    ini.WriteString(kSecPrestaShop, "PuertoEmpresa", "5a7");
    ini.WriteString(kSecDataSnap, "HttpPort", "80a");
    ini.WriteString(kSecEmail, "SMTPPort", "0");
    const auto told = PuertosGuardadosNoValidos(ini);
    // Also guards the loop below: a failed QCOMPARE leaves the function, so the index cannot run
    // past the three expected entries.
    QCOMPARE(told.size(), size_t(3));
    const struct {
      const char* value;
      const char* key;
      const char* section;
    } expected[] = {{"5a7", "PuertoEmpresa", "PrestaShop"}, {"80a", "HttpPort", "DataSnap Server"},
                    {"0", "SMTPPort", "Email avisos"}};
    for (size_t i = 0; i < told.size(); ++i)
      QCOMPARE(QString::fromStdString(told[i]),
               QString::fromUtf8("'%1' no es un puerto válido (de 1 a 65535): es el valor de \"%2\" (sección \"%3\") en %4")
                   .arg(QString::fromUtf8(expected[i].value), QString::fromUtf8(expected[i].key),
                        QString::fromUtf8(expected[i].section), QString::fromStdString(path)));
    PanelSettings s;
    s.Load(ini);
    // The bad text survives the load and is then caught by the same check as a typed value, so the
    // user sees what has to be corrected.
    QCOMPARE(s.httpPort, std::string("80a"));
    QCOMPARE(s.puertoEmpresa, std::string("5a7"));
    QCOMPARE(s.InvalidServicePort().value_or(""), std::string("edHttpPort"));
    // Blanks around a stored port are dropped on loading: " 8443 " becomes "8443".
    ini.WriteString(kSecDataSnap, "HttpPort", " 8443 ");
    s.Load(ini);
    QCOMPARE(s.httpPort, std::string("8443"));
  }

  // A password of any length is one value of the file; values stored
  // before (short ones, their trailing blanks cut) still read.
  void LongPasswordsAreOneValue() {
    const std::string path = Path("longpw.ini");
    qv::IniFile ini(path);
    // A classic uuencoded line carries at most 45 bytes. With the two bytes of the ñ in UTF-8 the
    // passwords take 47, 48, 71 and 302 bytes, so each is longer than one such line and a line
    // break in the stored text would cut the ini value short.
    for (size_t len : {45u, 46u, 69u, 300u}) {
      PanelSettings s;
      s.mailPassword = std::string(len, 'k') + "ñ";
      s.SaveService(ini);
      const std::string stored = ini.ReadString(kSecEmail, "Password", "");
      // Looks for the first eight characters of the password, enough to show a stretch stored in
      // the clear.
      QVERIFY(stored.find(s.mailPassword.substr(0, 8)) == std::string::npos);
      QCOMPARE(qv::UUDecode(stored), s.mailPassword);
      PanelSettings back;
      back.LoadService(ini);
      QCOMPARE(back.mailPassword, s.mailPassword);
    }
    // As an earlier version wrote it: one line, blank fill, cut by the file.
    std::string earlier = qv::UUEncodeLine("clave vieja", ' ');
    while (earlier.back() == ' ') earlier.pop_back();
    // "clave vieja" has 11 bytes, which leaves two for the last group of three. The fourth
    // character of that group carries no bits of the password, so the value must still decode
    // after the blank there has been cut.
    ini.WriteString(kSecNoIp, "Password", earlier);
    PanelSettings old;
    old.LoadService(ini);
    QCOMPARE(old.noIpPassword, std::string("clave vieja"));
    QCOMPARE(DecodificarPassword(CodificarPassword("secreto")), std::string("secreto"));
  }

  // The file holds the webservice key and the passwords, so others must lose their read access:
  // 0644 becomes 0640.
  void SettingsFileIsNarrowedToOwnerAndGroup() {
    const std::string path = Path("mode.ini");
    qv::IniFile ini(path);
    ini.WriteString(kSecPrestaShop, "Webservice API Key", "K");
    ::chmod(path.c_str(), 0644);
    // The mode was set to 0644 just before, so the result does not depend on the umask the test
    // runs under.
    QVERIFY(ProtegerFicheroAjustes(path));
    struct stat st {};
    QCOMPARE(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the permissions.
    QCOMPARE(int(st.st_mode & 0777), 0640);
    // A write that replaced the file with a new one could bring back the wider default mode, hence
    // the second stat.
    ini.WriteString(kSecPrestaShop, "Webservice API Key", "K2");  // later writes keep the mode
    QCOMPARE(::stat(path.c_str(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0640);
  }

  // A record is date, level, user, database and message, separated by commas. The user keeps its
  // leading blank, while database and message are trimmed; a database of "0", "(null)" or blanks
  // is shown as "-". A message ends at its own first comma, so "Uno, dos" gives "Uno". A line
  // without the fields gives level -1 and empty texts.
  void UserLogRecords() {
    struct Case {
      QByteArray record;
      int level;
      QString usuario, bbdd, mensaje;
    };
    const Case cases[] = {
        {"17/12/2026 10:00:00, 0, Sistema, -, Se requieren privilegios de Administrador.      ", 0, " Sistema", "-",
         QString::fromUtf8("Se requieren privilegios de Administrador.")},
        {"17/12/2026 10:00:00, 2, Sistema, 0, Hola", 2, " Sistema", "-", "Hola"},
        {"17/12/2026 10:00:00, 1, Sistema, (null), Hola", 1, " Sistema", "-", "Hola"},
        {"17/12/2026 10:00:00, 3, Sistema,    , Hola", 3, " Sistema", "-", "Hola"},
        {"17/12/2026 10:00:00, 3, Sistema, BD1, Uno, dos", 3, " Sistema", "BD1", "Uno"},
        {"basura", -1, "", "", ""},
    };
    for (const auto& c : cases) {
      const auto r = ParseUserLogRecord(c.record);
      QCOMPARE(r.level, c.level);
      QCOMPARE(r.usuario, c.usuario);
      QCOMPARE(r.bbdd, c.bbdd);
      QCOMPARE(r.mensaje, c.mensaje);
    }
  }

  // Rows are counted from the file's size in whole records of 500 bytes: 1499 bytes give 2 rows,
  // and one byte more gives 3. An unfinished record at the end is not shown. The inner blocks
  // close each stream, so the bytes are on disk before Refresh looks.
  void UserLogCountsWholeRecords() {
    const std::string path = Path("user.log");
    { std::ofstream(path, std::ios::binary) << std::string(1499, ' '); }
    UserLogModel m;
    m.SetPath(QString::fromStdString(path));
    m.Refresh();
    QCOMPARE(m.rowCount(), 2);
    { std::ofstream(path, std::ios::binary | std::ios::app) << ' '; }
    // The path stays set; a further Refresh alone must notice that the file has grown.
    m.Refresh();
    QCOMPARE(m.rowCount(), 3);
  }

  // Reads and changes a mail provider document through typed wrappers over its XML nodes. Repeated
  // elements are reached as lists counted from 0, and the lists are asked for anew after each
  // change, so the change must have reached the document.
  void AutoConfigDocumentBinding() {
    auto doc = qv::XmlDocument::FromXml(
        "<clientConfig version=\"1.1\"><emailProvider id=\"ex.com\"><domain>ex.com</domain><domain>ex.net</domain>"
        "<displayName>Ex</displayName>"
        "<incomingServer type=\"imap\"><hostname>imap.ex.com</hostname><port>993</port></incomingServer>"
        "<incomingServer type=\"pop3\"><hostname>pop.ex.com</hostname><port>995</port></incomingServer>"
        "<outgoingServer type=\"smtp\"><hostname>smtp.ex.com</hostname><port>587</port>"
        "<socketType>STARTTLS</socketType></outgoingServer></emailProvider></clientConfig>");
    auto cfg = GetclientConfig(doc);
    QCOMPARE(cfg.Version(), std::string("1.1"));
    auto p = cfg.EmailProvider();
    QCOMPARE(p.Domain().Count(), 2);
    QCOMPARE(p.Domain().Item(1), std::string("ex.net"));
    QCOMPARE(p.IncomingServer().Count(), 2);
    QCOMPARE(p.IncomingServer().Item(1).Type(), std::string("pop3"));
    auto out = p.OutgoingServer();
    QCOMPARE(out.Hostname(), std::string("smtp.ex.com"));
    QCOMPARE(out.Port(), 587);
    QCOMPARE(out.Username(), std::string());  // absent: empty
    // Insert at 0 moves the two existing domains up and Add appends, giving first.org, ex.com,
    // ex.net, last.org; that is why the last one is at index 3.
    p.Domain().Insert(0, "first.org");
    p.Domain().Add("last.org");
    QCOMPARE(p.Domain().Item(0), std::string("first.org"));
    QCOMPARE(p.Domain().Item(3), std::string("last.org"));
    // The outgoing server had no username element, so setting it must create one, not just change
    // existing text.
    out.SetUsername("%EMAILLOCALPART%");
    QCOMPARE(out.Username(), std::string("%EMAILLOCALPART%"));
    out.SetPort(465);
    QCOMPARE(out.Port(), 465);
    // A missing text element reads as empty, but a missing port has no number to give and must
    // raise a conversion error rather than return 0.
    p.IncomingServer().Item(0).Node().RemoveChild("port");
    bool raised = false;
    try {
      (void)p.IncomingServer().Item(0).Port();
    } catch (const qv::EConvertError&) {
      raised = true;
    }
    QVERIFY(raised);
  }

  // Each case fixes the whole address for one rule. An id is matched exactly, a name between
  // encoded % wildcards. In a range, a start that is no number with no end gives no filter, an
  // empty start counts as 0, and an end that is no number becomes 9999999. For combinations the
  // range applies to id_product. Orders ignore the name filter and use a fixed list of fields and
  // id range.
  void LookupListAddresses() {
    struct Case {
      const char* resource;
      const char* campoFiltro;
      const char* texto;
      const char* campoRango;
      const char* desde;
      const char* hasta;
      bool keyInUrl;
      const char* expected;
    };
    const Case cases[] = {
        {"products", "id", "12", "", "", "", false, "U/api/products/?display=full&filter[id]=[12]&sort=[id_ASC]"},
        {"products", "name", "a b&c", "", "", "", false,
         "U/api/products/?display=full&filter[name]=%25[a%20b%26c]%25&sort=[id_ASC]"},
        {"products", "", "", "id", "x", "", false, "U/api/products/?display=full&sort=[id_ASC]"},
        {"products", "", "", "id", "", "50", false, "U/api/products/?display=full&filter[id]=[0,50]&sort=[id_ASC]"},
        {"products", "", "", "id", "1", "zz", false,
         "U/api/products/?display=full&filter[id]=[1,9999999]&sort=[id_ASC]"},
        {"combinations", "", "", "id", "7", "7", false,
         "U/api/combinations/?display=full&filter[id_product]=[7,7]&sort=[id_ASC]"},
        {"orders", "name", "x", "", "", "", true, "U/api/orders/?display=[id,module]&filter[id]=[1,50000000000]&ws_key=K%26"},
    };
    for (const auto& c : cases) {
      FetchRequest r;
      r.url = "U";
      // The & must come out as %26 in ws_key, or it would start a new parameter. Only the case
      // with keyInUrl set expects the key in the address at all.
      r.key = "K&";
      r.keyInUrl = c.keyInUrl;
      r.resource = c.resource;
      r.campoFiltro = c.campoFiltro;
      r.textoFiltro = c.texto;
      r.campoRango = c.campoRango;
      r.desde = c.desde;
      r.hasta = c.hasta;
      QCOMPARE(DireccionListado(r), std::string(c.expected));
    }
  }

  // The host name is escaped so that its & and = stay part of the value instead of adding a
  // parameter to the update request. Choices 1 and 4 both give TLS 1.2, while 0 leaves the method
  // to the library's default.
  void NoIpAddressAndTlsChoice() {
    QCOMPARE(UrlActualizacionNoIp("https://dyn.example", "my host&x=1", "1.2.3.4"),
             std::string("https://dyn.example/nic/update?hostname=my%20host%26x%3D1&myip=1.2.3.4"));
    QVERIFY(MetodoTlsSeguro(1) == qv::http::TlsMethod::TLSv1_2);
    QVERIFY(MetodoTlsSeguro(4) == qv::http::TlsMethod::TLSv1_2);
    QVERIFY(MetodoTlsSeguro(0) == qv::http::TlsMethod::Default);
  }

  void OrderAmounts() {
    QCOMPARE(FormatoDosDecimales(12.5), std::string("12.50"));
    // As a double, 2.675 lies slightly below that value, so plain formatting to two places would
    // give 2.67; the amount must round as written in decimal.
    QCOMPARE(FormatoDosDecimales(2.675), std::string("2.68"));
    QCOMPARE(FormatoGeneral(4.5), std::string("4.5"));
    QCOMPARE(FormatoGeneral(0), std::string("0"));
  }

  // Takes the version gate through its four answers in turn: no table, table without a version
  // row, version too old, and right version. Then it saves and reloads the accepted states.
  void OrderStatesInTheDatabase() {
    qv::testing::ErpTestDb db;
    auto q = db.NewQuery();
    QVERIFY(ComprobarVersionEstados(*q) == GateEstados::SinTabla);
    db.Exec("CREATE TABLE PS_CONFIG (OPTION_NAME VARCHAR(50) NOT NULL, OPTION_VALUE VARCHAR(50) NOT NULL, "
            "PRIMARY KEY (OPTION_NAME, OPTION_VALUE))");
    db.Exec("CREATE TABLE PS_APP_VERSION (V_MAYOR INTEGER, V_MENOR INTEGER, V_RELEASE INTEGER, V_COMPILACION INTEGER)");
    // Firebird makes new tables usable once the transaction that created them is committed, so the
    // commit has to come before the next check.
    db.Tr().Commit();
    QVERIFY(ComprobarVersionEstados(*q) == GateEstados::SinVersion);
    db.Exec("INSERT INTO PS_APP_VERSION VALUES (1, 2, 1, 0)");
    QVERIFY(ComprobarVersionEstados(*q) == GateEstados::Antigua);
    db.Exec("UPDATE PS_APP_VERSION SET V_COMPILACION = 1");
    QVERIFY(ComprobarVersionEstados(*q) == GateEstados::Correcta);
    const std::string longName(60, 'x');
    // Id and name share one column of 50 characters, joined by a hyphen. "En curso - enviado" has
    // a hyphen of its own, so loading must split at the first one only, and the 60-character name
    // must be cut to fit instead of failing the insert.
    GuardarEstadosPedidos(*q, {{"2", "Pago aceptado"}, {"5", "En curso - enviado"}, {"12", longName}});
    db.Tr().Commit();
    auto loaded = CargarEstadosPedidos(*q);
    QCOMPARE(loaded.size(), size_t(3));
    // The ids are compared as text, so "12" comes before "2" and "5": the long name is at index 0
    // and the sent state at index 2.
    std::sort(loaded.begin(), loaded.end(), [](auto& a, auto& b) { return a.id < b.id; });
    QCOMPARE(loaded[0].nombre, std::string(longName.substr(0, 47)));  // "12-" + 47 characters
    QCOMPARE(loaded[2].nombre, std::string("En curso - enviado"));
    // A failed insert (the same state twice) undoes the whole save.
    bool raised = false;
    try {
      // The primary key covers name and value together, so the second identical state is rejected
      // after the first has been inserted.
      GuardarEstadosPedidos(*q, {{"7", "Nuevo"}, {"7", "Nuevo"}});
    } catch (const std::exception&) {
      raised = true;
    }
    QVERIFY(raised);
    // Still three: the earlier states are back in place and the "Nuevo" that did go in has not
    // stayed.
    QCOMPARE(CargarEstadosPedidos(*q).size(), size_t(3));
  }
};

// Supplies main() and runs the private slots as tests. The moc file is included after it because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(PanelSettingsTest)
#include "PanelSettingsTest.moc"
