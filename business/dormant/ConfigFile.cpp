#include "business/dormant/ConfigFile.h"

#include "business/commercial/Perfil.h"
#include "platform/runtime/Font.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StringList.h"

namespace qv::business {

TConfigFile::TConfigFile(const std::string& iniFile1, const std::string& iniFile2,
                         const std::string& iniFile3, const std::string& iniFile4,
                         qv::storage::SettingsStorage* dbStorage1,
                         qv::storage::SettingsStorage* dbStorage2)
    : IniFile1(std::make_unique<qv::IniFile>(iniFile1)),
      IniFile2(std::make_unique<qv::IniFile>(iniFile2)),
      IniFile3(std::make_unique<qv::IniFile>(iniFile3)),
      IniFile4(std::make_unique<qv::IniFile>(iniFile4)),
      DBStorage1(dbStorage1),
      BalanzaComSettings(std::make_unique<TComSettings>()),
      Magnitudes(std::make_unique<qv::TStringList>()),
      ImpresorasTickets(std::make_unique<qv::TStringList>()),
      Prefijos(std::make_unique<qv::TStringList>()),
      TPVFont(std::make_unique<qv::TFont>()),
      OrderCardComSettings(std::make_unique<TComSettings>()),
      LocalizadoresFont(std::make_unique<qv::TFont>()),
      ColumnasVisiblesLVTicket(std::make_unique<qv::TStringList>()),
      LogOper(std::make_unique<qv::TStringList>()),
      LogObj(std::make_unique<qv::TStringList>()),
      PerfilTerminal(std::make_unique<TPerfilTerminal>()),
      DBStorage2(dbStorage2) {}

TConfigFile::~TConfigFile() {
  IniFile1.reset();
  IniFile2.reset();
  IniFile3.reset();
  IniFile4.reset();
  LimpiarClientesGastoMarvino();
  BalanzaComSettings.reset();
  Magnitudes.reset();
  ImpresorasTickets.reset();
  Prefijos.reset();
  TPVFont.reset();
  OrderCardComSettings.reset();
  LocalizadoresFont.reset();
  ColumnasVisiblesLVTicket.reset();
  LogOper.reset();
  LogObj.reset();
  PerfilTerminal.reset();
  DBStorage1 = nullptr;
  DBStorage2 = nullptr;
}

void TConfigFile::LimpiarClientesGastoMarvino() { ClientesGastoMarvino.Clear(); }

}  // namespace qv::business
