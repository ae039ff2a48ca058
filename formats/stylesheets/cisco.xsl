<?xml version="1.0" encoding="UTF-8"?>
<!-- The directory object of Cisco IP phones. An entry holds one name and one number, so a
     contact gets one DirectoryEntry per number, its kind in brackets after the name. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:v="urn:ietf:params:xml:ns:vcard-4.0" xmlns:tx="urn:tolvanex:format"
    exclude-result-prefixes="v tx">
  <tx:about title="Cisco IP phone directory">The CiscoIPPhoneDirectory XML object of Cisco
    IP phones: one entry per number.</tx:about>
  <xsl:include href="_xcard.xsl"/>
  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <CiscoIPPhoneDirectory>
      <Title>Contacts</Title>
      <Prompt>Select a contact</Prompt>
      <xsl:apply-templates select="v:vcards/v:vcard"/>
    </CiscoIPPhoneDirectory>
  </xsl:template>

  <xsl:template match="v:vcard">
    <xsl:variable name="name"><xsl:call-template name="display-name"/></xsl:variable>
    <xsl:for-each select=".//v:tel">
      <xsl:variable name="kind"><xsl:call-template name="tel-kind"/></xsl:variable>
      <DirectoryEntry>
        <Name>
          <xsl:value-of select="$name"/>
          <xsl:choose>
            <xsl:when test="$kind = 'work'"> (Work)</xsl:when>
            <xsl:when test="$kind = 'home'"> (Home)</xsl:when>
            <xsl:when test="$kind = 'mobile'"> (Mobile)</xsl:when>
            <xsl:when test="$kind = 'fax'"> (Fax)</xsl:when>
            <xsl:otherwise> (Other)</xsl:otherwise>
          </xsl:choose>
        </Name>
        <Telephone><xsl:call-template name="tel-number"/></Telephone>
      </DirectoryEntry>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
