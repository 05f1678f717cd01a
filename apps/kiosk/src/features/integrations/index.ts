// What the rest of the front end may use of the integrations area; everything else in it is its own.
export { useIntegrationsQuery } from "./integrationsQuery";
