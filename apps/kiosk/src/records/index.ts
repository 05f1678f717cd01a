export * from "./blocks";
export * from "./permissions";
export * from "./people";
export * from "./home";
export * from "./contracts";
export * from "./areas";
export * from "./envelopes";
