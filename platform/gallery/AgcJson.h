#pragma once
// The package's app-gallery services configuration ("agconnect-services.json"), whose layout the services
// vendor defines. The client reads only the client section; the rest is kept so the whole file loads.
// Every value is a text that may be absent, apart from the two client types.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/JsonManager.h"

namespace YarvGame::Platform::AgcJson {

using Text = std::optional<std::string>;

struct Agcgw {
    Text backurl, url, websocketbackurl, websocketurl;
};
YARV_JSON_RECORD(Agcgw, backurl, url, websocketbackurl, websocketurl)

struct Agcgw_all {
    Text CN, CN_back, DE, DE_back, RU, RU_back, SG, SG_back;
};
YARV_JSON_RECORD(Agcgw_all, CN, CN_back, DE, DE_back, RU, RU_back, SG, SG_back)

// The client secret and the API key are the package's public client identifiers: they go to the services
// SDK and nowhere else (no log line holds them).
struct Client {
    Text cp_id, product_id, client_id, client_secret, project_id, app_id, api_key, package_name;
};
YARV_JSON_RECORD(Client, cp_id, product_id, client_id, client_secret, project_id, app_id, api_key, package_name)

struct Oauth_client {
    Text client_id;
    int32_t client_type = 0;
};
YARV_JSON_RECORD(Oauth_client, client_id, client_type)

struct App_info {
    Text app_id, package_name;
};
YARV_JSON_RECORD(App_info, app_id, package_name)

struct Analytics {
    Text collector_url, collector_url_ru, collector_url_sg, collector_url_de, collector_url_cn, resource_id, channel_id;
};
YARV_JSON_RECORD(Analytics, collector_url, collector_url_ru, collector_url_sg, collector_url_de, collector_url_cn,
                 resource_id, channel_id)

struct Search {
    Text url;
};
YARV_JSON_RECORD(Search, url)

struct Cloudstorage {
    Text storage_url;
};
YARV_JSON_RECORD(Cloudstorage, storage_url)

struct Ml {
    Text mlservice_url;
};
YARV_JSON_RECORD(Ml, mlservice_url)

struct Service {
    std::optional<Analytics> analytics;
    std::optional<Search> search;
    std::optional<Cloudstorage> cloudstorage;
    std::optional<Ml> ml;
};
YARV_JSON_RECORD(Service, analytics, search, cloudstorage, ml)

struct Client2 {
    Text app_id;
};
YARV_JSON_RECORD(Client2, app_id)

struct App_info2 {
    Text package_name, app_id;
};
YARV_JSON_RECORD(App_info2, package_name, app_id)

struct Oauth_client2 {
    int32_t client_type = 0;
    Text client_id;
};
YARV_JSON_RECORD(Oauth_client2, client_type, client_id)

struct AppInfosItem {
    Text package_name;
    std::optional<Client2> client;
    std::optional<App_info2> app_info;
    std::optional<Oauth_client2> oauth_client;
};
YARV_JSON_RECORD(AppInfosItem, package_name, client, app_info, oauth_client)

struct Root {
    std::optional<Agcgw> agcgw;
    std::optional<Agcgw_all> agcgw_all;
    std::optional<Client> client;
    std::optional<Oauth_client> oauth_client;
    std::optional<App_info> app_info;
    std::optional<Service> service;
    Text region, configuration_version;
    std::vector<AppInfosItem> appInfos;
};
YARV_JSON_RECORD(Root, agcgw, agcgw_all, client, oauth_client, app_info, service, region, configuration_version,
                 appInfos)

}  // namespace YarvGame::Platform::AgcJson
